/*
 * Tests the calculator window, built with a RecordingContext. Key buttons insert characters into
 * the expression field, and the go button or the Return key evaluates it into the read-only result
 * field. The set field then lists the numbers found in the expression, each followed by a comma.
 */
#include "common/guitest.h"
#include "common/recordingcontext.h"
#include "tools/tfmcalc.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(Tfmcalc, KeysBuildTheExpressionAndEnterShowsValueAndNumbers)
{
    testApplication();
    RecordingContext context;
    Tfmcalc window(context, QString());
    EXPECT_TRUE(window.edexp10->text().isEmpty());
    EXPECT_TRUE(window.edresult2->isReadOnly());
    for (QChar key : QStringLiteral("(1+2)*3"))
        window.keyButton(key)->click();
    EXPECT_EQ(window.edexp10->text(), QStringLiteral("(1+2)*3"));
    // Each click inserts at the cursor and moves it past the new character, so after seven keys it
    // sits at 7.
    EXPECT_EQ(window.edexp10->cursorPosition(), 7);
    window.btgo10->click();
    EXPECT_EQ(window.edresult2->text(), QStringLiteral("9"));
    EXPECT_EQ(window.edset2->text(), QStringLiteral("1,2,3,"));

    // Back Space trims and drops the last character; Clear empties.
    window.edexp10->setText(QStringLiteral("1/0  "));
    // Traced: "1/0  " loses its two trailing spaces and then the "0", leaving "1/".
    window.SpeedButton14->click();
    EXPECT_EQ(window.edexp10->text(), QStringLiteral("1/"));
    window.keyButton(u'0')->click();
    window.btgo10->click();
    EXPECT_EQ(window.edresult2->text(), QStringLiteral("Floating point division by zero"));
    window.SpeedButton19->click();
    EXPECT_TRUE(window.edexp10->text().isEmpty());
}

TEST(Tfmcalc, TheEnterKeyEvaluates)
{
    testApplication();
    RecordingContext context;
    Tfmcalc window(context, QString());
    window.show();
    window.edexp10->setFocus();
    window.edexp10->setText(QStringLiteral("0.1+0.2"));
    QTest::keyClick(window.edexp10, Qt::Key_Return);
    // The sum shows as 0.3, not with the long tail of digits that binary addition of 0.1 and 0.2
    // gives.
    EXPECT_EQ(window.edresult2->text(), QStringLiteral("0.3"));
}
