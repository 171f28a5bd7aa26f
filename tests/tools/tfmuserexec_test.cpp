/*
 * Checks the user-exec dialog's starting values, which are built from the time it is given, and
 * that only the Go button leaves its go flag set.
 */
#include "common/guitest.h"
#include "tools/tfmuserexec.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(Tfmuserexec, StartsWithTheTimeTagSemicolonAndZeroEveryTime)
{
    testApplication();
    const QTime at(14, 5, 9);
    // A second dialog made after the first one's count was changed still starts at "0", so nothing
    // carries over between showings.
    for (int shown = 0; shown < 2; ++shown) {
        Tfmuserexec dialog(nullptr, at);
        // The time 14:05:09 becomes the tag "14_05_09", with zero-padded parts joined by "_".
        EXPECT_EQ(dialog.tag(), QStringLiteral("14_05_09"));
        EXPECT_EQ(dialog.separator(), QStringLiteral(";"));
        EXPECT_EQ(dialog.errorCount(), QStringLiteral("0"));
        EXPECT_EQ(dialog.edcount->objectName(), QStringLiteral("edcount"));
        dialog.edcount->setText(QStringLiteral("7"));
    }
}

TEST(Tfmuserexec, OnlyGoSetsTheGoFlag)
{
    testApplication();
    Tfmuserexec closed;
    closed.show();
    closed.close();
    EXPECT_FALSE(closed.go());

    Tfmuserexec cancelled;
    cancelled.btgo->click();
    // A Cancel clicked after Go leaves go() false, so the last button decides.
    cancelled.btcancel->click();
    EXPECT_FALSE(cancelled.go());

    Tfmuserexec going;
    // Go does not check the count text; "abc" is passed through as typed.
    going.edcount->setText(QStringLiteral("abc"));
    going.btgo->click();
    EXPECT_TRUE(going.go());
    EXPECT_EQ(going.result(), QDialog::Accepted);
    EXPECT_EQ(going.errorCount(), QStringLiteral("abc")); // the batch command judges it
}
