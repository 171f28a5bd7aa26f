/*
 * Tests the format-string window, which turns a list of items into one formatted text through a
 * template containing "{", "}" and "<#>". The fixture gives each window a recording context,
 * settings and a key document. Tests cover the starting templates and defaults, the result and
 * item count, refusal of unusable numeric boxes, reading items from a file field, saving template
 * edits, and filling the boxes from a tool command's settings text.
 */
#include "app/appsettings.h"
#include "common/guitest.h"
#include "common/recordingcontext.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"
#include "tools/tfmfstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Built fresh for each test, so every window starts from empty settings, an empty document and no
// shown dialogs.
struct FormatWindow : ::testing::Test {
    FormatWindow() { testApplication(); }
    RecordingContext context;
    AppSettings settings;
    KeyDocument document;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(FormatWindow, StartsWithTheSavedTemplatesAndTheDefaults)
{
    // Saved templates are split at CRLF and come first; the built-in default "({'<#>'})" is
    // appended after them, and the first one is selected.
    settings.formatString = QStringLiteral("{<#>}\r\n[{\"<#>\"}]");
    Tfmfstr window(context, QString(), settings, document);
    EXPECT_EQ(window.templates(), (QStringList{QStringLiteral("{<#>}"), QStringLiteral("[{\"<#>\"}]"),
                                               QStringLiteral("({'<#>'})")}));
    EXPECT_EQ(window.cbfstr->currentText(), QStringLiteral("{<#>}"));
    EXPECT_EQ(window.edsp->text(), QStringLiteral(","));
    EXPECT_EQ(window.edcl->text(), QStringLiteral("-1"));
    EXPECT_EQ(window.edfnum->text(), QStringLiteral("500"));
    EXPECT_TRUE(window.rb0->isChecked());
}

TEST_F(FormatWindow, SeeResultShowsTextAndCount)
{
    Tfmfstr window(context, QString(), settings, document);
    window.cbfstr->setCurrentText(QStringLiteral("({'<#>'})"));
    window.edstr->setPlainText(QStringLiteral("A\nB\nb\nC\n"));
    // With ck0 checked, "b" is dropped as a repeat of "B", so four lines give three items:
    // ('A','B','C').
    window.ck0->setChecked(true);
    window.tbresult->click();
    EXPECT_EQ(window.edresult->toPlainText(), QStringLiteral("('A','B','C')"));
    EXPECT_EQ(window.lanum->text(), QStringLiteral("3 item(s)!"));

    // Without braces the error text is the result.
    window.cbfstr->setCurrentText(QStringLiteral("'<#>'"));
    // A template without braces produces no dialog; the error text goes into the result box and
    // the count drops to 0.
    window.tbresult->click();
    EXPECT_EQ(window.edresult->toPlainText(), QStringLiteral("Err>>'{' or '}' is missing in format string!"));
    EXPECT_EQ(window.lanum->text(), QStringLiteral("0 item(s)!"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(FormatWindow, UnusableBoxesAreReportedAndLeaveTheResult)
{
    Tfmfstr window(context, QString(), settings, document);
    window.edstr->setPlainText(QStringLiteral("a"));
    window.tbresult->click();
    const QString before = window.edresult->toPlainText();
    const struct {
        QLineEdit* box;
        const char* text;
    } cases[] = {{window.edcl, "0"}, {window.edcl, "x"}, {window.edae, "0"}, {window.edfnum, ""}};
    for (const auto& c : cases) {
        const QString kept = c.box->text();
        c.box->setText(QString::fromLatin1(c.text));
        // edae is only checked when the template uses "<!>", so that case switches to such a
        // template first.
        if (c.box == window.edae)
            window.cbfstr->setCurrentText(QStringLiteral("{<#><!>}"));
        dialogs.clear();
        window.tbresult->click();
        // Every bad box gives exactly one error, and the earlier result stays in place instead of
        // being overwritten.
        EXPECT_EQ(dialogs.shownOf(QStringLiteral("error")).size(), 1) << c.text;
        EXPECT_EQ(window.edresult->toPlainText(), before) << c.text;
        c.box->setText(kept);
    }
}

TEST_F(FormatWindow, FileSourceTakesTheFieldOrderOfEachLine)
{
    TempFolder folder;
    folder.write(QStringLiteral("list.txt"), "1,A\r\n2,B\r\n3,C\r\n");
    Tfmfstr window(context, QString(), settings, document);
    // Choosing the file source sets the field order to 1.
    window.rb1->click();
    EXPECT_EQ(window.edorder->text(), QStringLiteral("1"));
    window.edfile->setText(folder.file(QStringLiteral("list.txt")));
    window.edpart->setText(QStringLiteral(","));
    window.edorder->setText(QStringLiteral("2"));
    window.tbresult->click();
    // Each line is split at "," and field 2 is taken, so "1,A" gives A.
    EXPECT_EQ(window.edresult->toPlainText(), QStringLiteral("('A','B','C')"));
    // The file's text is shown in the source box with CRLF turned into LF and without the final
    // line break.
    EXPECT_EQ(window.edstr->toPlainText(), QStringLiteral("1,A\n2,B\n3,C"));
}

TEST_F(FormatWindow, AddingAndDeletingTemplatesIsSaved)
{
    Tfmfstr window(context, QString(), settings, document);
    // The typed template is trimmed before it is stored.
    dialogs.input(QStringLiteral("  {<#>|}  "));
    window.addTemplate();
    // A template without braces is refused with an error and is not added.
    dialogs.input(QStringLiteral("no braces"));
    window.addTemplate();
    EXPECT_EQ(dialogs.shownOf(QStringLiteral("error")).size(), 1);
    EXPECT_EQ(window.templates(), (QStringList{QStringLiteral("({'<#>'})"), QStringLiteral("{<#>|}")}));
    // The list is written to the document's Var section as one CRLF-joined value, including the
    // default.
    EXPECT_EQ(Ttools01::ReadValue(document, QStringLiteral("Var"), QStringLiteral("formatstring")),
              QStringLiteral("({'<#>'})\r\n{<#>|}"));

    // A text that is in no list deletes nothing.
    window.cbfstr->setCurrentText(QStringLiteral("{typed <#>}"));
    // Deleting goes by exact text, so a typed template that matches no entry leaves both in place.
    window.deleteTemplate();
    EXPECT_EQ(window.templates().size(), 2);
    window.cbfstr->setCurrentText(QStringLiteral("({'<#>'})"));
    window.deleteTemplate();
    EXPECT_EQ(window.templates(), QStringList{QStringLiteral("{<#>|}")});
    // After a delete the settings hold the remaining templates joined again.
    EXPECT_EQ(settings.formatString, QStringLiteral("{<#>|}"));
}

TEST_F(FormatWindow, TheToolCommandsSettingsTextFillsTheBoxes)
{
    // The settings text is comma-separated, and a quoted field may hold separators. The checks
    // show it selects rb0 and fills the source text, the ";" split, the template, the "|"
    // separator and ck0.
    Tfmfstr window(context, QStringLiteral("0,\"x;y;x\",,;,10,[{<#>}],|,2,1,1,0,,5,-1,2"), settings, document);
    EXPECT_TRUE(window.rb0->isChecked());
    EXPECT_EQ(window.edstr->toPlainText(), QStringLiteral("x;y;x"));
    EXPECT_EQ(window.edpart->text(), QStringLiteral(";"));
    EXPECT_EQ(window.cbfstr->currentText(), QStringLiteral("[{<#>}]"));
    EXPECT_EQ(window.edsp->text(), QStringLiteral("|"));
    EXPECT_TRUE(window.ck0->isChecked());
    window.tbresult->click();
    // "x;y;x" split at ";" with the repeat dropped gives x and y, joined by "|" inside the
    // template's brackets.
    EXPECT_EQ(window.edresult->toPlainText(), QStringLiteral("[x|y]"));
}
