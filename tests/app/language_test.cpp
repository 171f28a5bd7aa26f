/*
 * Tests the translation layer. A key document holds '#section' lines and '[key]:,English,Chinese'
 * lines; a LanguageTable indexes it, and TranslateText looks it up by section, key and language
 * number, returning a default text when nothing is found. The Chinese column serves the Big5
 * language directly, and Big5ToGbk turns it into simplified text for the GBK language. Several
 * tests install a process-wide current table and language number and clear them before they end,
 * because later tests read the same globals. The TranslateForm tests build a widget tree whose
 * object names match the keys, then check captions and tooltips after each language switch.
 */
#include "app/chineseconvert.h"
#include "app/language.h"
#include "app/translateform.h"
#include "platform/codec.h"

#include "common/guitest.h"
#include "common/tempfolder.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Section name of the message rows. The built-in table test also uses it to tell message keys,
// which carry no .caption suffix, from component keys.
const QString kMessage = QStringLiteral("message");

// A small table in the key-document format, as the built-in one and language.txt hold it.
KeyDocument sampleTable()
{
    // After the bracketed key and colon come comma-separated English and Chinese columns, and a
    // double-quoted column may hold commas itself, as fmx.comma shows. fmx.noChinese and ckonly
    // have an empty Chinese column and fmx.empty has no columns at all, so these rows exercise the
    // fallbacks.
    return {
        QStringLiteral("#message"),
        QStringLiteral("[fmsql.close2]:,Are you Sure Close the Session,確定要關閉當前連接嗎"),
        QStringLiteral("[fmx.comma]:,\"Connect failed,error message:<1>\",\"連接失敗,錯誤信息為:<1>\""),
        QStringLiteral("[fmx.noChinese]:,Only English,"),
        QStringLiteral("[fmx.empty]:"),
        QStringLiteral("#fmdemo"),
        QStringLiteral("[btok.caption]:,&OK,確定(&O)"),
        QStringLiteral("[la1.caption]:,File Name:,文件名:"),
        QStringLiteral("[GroupBox1.caption]:,Choose Option,選擇操作"),
        QStringLiteral("[TabSheet1.caption]:,Create a New File,建立新文件"),
        QStringLiteral("[acrun.caption]:,Execute Selected SQL,執行選中的SQL"),
        QStringLiteral("[meedit.caption]:,&Normal,常用(&N)"),
        QStringLiteral("[ckonly.caption]:,Only English,"),
    };
}

} // namespace

TEST(TranslateText, PicksTheLanguageAndFallsBackToTheDefault)
{
    // The table is passed to each call rather than installed as the current one, so this test
    // leaves the process-wide language state alone.
    const LanguageTable table(sampleTable());
    struct Case {
        const char* key;
        int number;
        QString expected;
    };
    const QString def = QStringLiteral("default text");
    // The GBK rows expect the simplified form of the Big5 column, so GBK text comes from the same
    // Chinese column. A missing key, an empty Chinese column or a row with no columns gives the
    // default in Chinese, while fmx.noChinese still yields its English text.
    const Case cases[] = {
        {"fmsql.close2", LanguageEnglish, QStringLiteral("Are you Sure Close the Session")},
        {"fmsql.close2", LanguageChineseBig5, QStringLiteral("確定要關閉當前連接嗎")},
        {"fmsql.close2", LanguageChineseGbk, QStringLiteral("确定要关闭当前连接吗")},
        {"fmx.comma", LanguageEnglish, QStringLiteral("Connect failed,error message:<1>")},
        {"fmx.comma", LanguageChineseBig5, QStringLiteral("連接失敗,錯誤信息為:<1>")},
        {"fmx.comma", LanguageChineseGbk, QStringLiteral("连接失败,错误信息为:<1>")},
        {"fmx.missing", LanguageEnglish, def},
        {"fmx.missing", LanguageChineseBig5, def},
        {"fmx.missing", LanguageChineseGbk, def},
        {"fmx.noChinese", LanguageEnglish, QStringLiteral("Only English")},
        {"fmx.noChinese", LanguageChineseBig5, def},
        {"fmx.noChinese", LanguageChineseGbk, def},
        {"fmx.empty", LanguageChineseBig5, def},
    };
    // All rows share one assertion, so the streamed key and number identify the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(TranslateText(table, kMessage, c.number, def, QString::fromLatin1(c.key)), c.expected)
            << c.key << " in language " << c.number;
    // fmsql.close2 sits only under #message, so a lookup under fmdemo must miss even though the
    // key text matches.
    EXPECT_EQ(TranslateText(table, QStringLiteral("fmdemo"), LanguageEnglish, def, QStringLiteral("fmsql.close2")),
              def)
        << "a key is looked up in its own section only";
    // A default-constructed table has no sections, so every lookup falls back to the default.
    EXPECT_EQ(TranslateText(LanguageTable(), kMessage, LanguageChineseBig5, def, QStringLiteral("fmsql.close2")), def);
}

TEST(TranslateText, CurrentTableAndLanguageServeEveryCaller)
{
    // The three-argument TranslateText reads the table and number set here, so changing only the
    // number switches the answer without reinstalling the table.
    SetCurrentLanguageTable(sampleTable());
    SetCurrentLanguageNumber(LanguageChineseBig5);
    EXPECT_EQ(TranslateText(kMessage, QStringLiteral("fmsql.close2"), QStringLiteral("x")),
              QStringLiteral("確定要關閉當前連接嗎"));
    SetCurrentLanguageNumber(LanguageEnglish);
    EXPECT_EQ(TranslateText(kMessage, QStringLiteral("fmsql.close2"), QStringLiteral("x")),
              QStringLiteral("Are you Sure Close the Session"));
    // An empty key document clears the shared table, so later tests start with no translations.
    SetCurrentLanguageTable(KeyDocument());
}

TEST(TranslateText, StatusTextsAndWindowTitlesOfTheWorksheetAndExportAreInTheTable)
{
    // The rows below are checked against keys in the built-in table, which is installed as the
    // current one for MessageText.
    SetCurrentLanguageTable(LoadBuiltInLanguageTable());
    const struct {
        const char* key;
        const char* english;
        QStringList values;
        QString gbk;
        QString big5;
    } cases[] = {
        {"fmsql.records", "<1> record(s)", {"5"}, QStringLiteral("5 笔纪录"), QStringLiteral("5 筆紀錄")},
        {"fmsql.recordsaffected", "<1> record(s) affected", {"2"}, QStringLiteral("2 笔纪录受影响"),
         QStringLiteral("2 筆紀錄受影響")},
        {"fmsql.msecs", "<1> msec(s)", {"31"}, QStringLiteral("31 毫秒"), QStringLiteral("31 毫秒")},
        {"fmtsql.status", "<1> record(s),<2> msec(s).", {"12", "31"}, QStringLiteral("12 笔纪录,31 毫秒."),
         QStringLiteral("12 筆紀錄,31 毫秒.")},
        {"fmexport.title", "Export Data", {}, QStringLiteral("导出数据"), QStringLiteral("導出數據")},
        {"fmtsql.title", "LookUp SQL", {}, QStringLiteral("查找历史SQL"), QStringLiteral("查找歷史SQL")},
    };
    // Builds the expected text by replacing <1>, <2> in the two-argument MessageText result, then
    // requires the three-argument form to match it, so both ways of filling placeholders agree.
    // For fmtsql.status with values 12 and 31, <1> becomes 12 and <2> becomes 31. With one value,
    // values.value(1) gives an empty string.
    auto text = [](const auto& c) {
        QString result = MessageText(c.key, c.english);
        for (int i = 0; i < c.values.size(); ++i)
            result.replace(QStringLiteral("<%1>").arg(i + 1), c.values.at(i));
        EXPECT_EQ(MessageText(c.key, c.english, {c.values.value(0), c.values.value(1)}), result) << c.key;
        return result;
    };
    for (const auto& c : cases) {
        // MessageText reads the current language, so the number is set before each call.
        SetCurrentLanguageNumber(LanguageChineseGbk);
        EXPECT_EQ(text(c), c.gbk) << c.key;
        SetCurrentLanguageNumber(LanguageChineseBig5);
        EXPECT_EQ(text(c), c.big5) << c.key;
        SetCurrentLanguageNumber(LanguageEnglish);
        // For English, the expectation is the row's own English text after the same substitution,
        // so the table must keep the English column exactly as listed.
        QString english = QString::fromLatin1(c.english);
        for (int i = 0; i < c.values.size(); ++i)
            english.replace(QStringLiteral("<%1>").arg(i + 1), c.values.at(i));
        EXPECT_EQ(text(c), english) << c.key << ": English stays as it was";
    }
    SetCurrentLanguageTable(KeyDocument());
}

TEST(Big5ToGbk, MapsTraditionalToSimplifiedAndLeavesTheRest)
{
    EXPECT_EQ(Big5ToGbk(QStringLiteral("編譯無效對象")), QStringLiteral("编译无效对象"));
    // Accelerator marks such as (&F), <n> placeholders, Latin text and an empty string pass
    // through unchanged; only the Chinese characters are mapped.
    EXPECT_EQ(Big5ToGbk(QStringLiteral("檔案(&F)")), QStringLiteral("档案(&F)"));
    EXPECT_EQ(Big5ToGbk(QStringLiteral("執行了<1>條SQL,<2>條SQL出錯")), QStringLiteral("执行了<1>条SQL,<2>条SQL出错"));
    EXPECT_EQ(Big5ToGbk(QStringLiteral("Plain text, untouched")), QStringLiteral("Plain text, untouched"));
    EXPECT_EQ(Big5ToGbk(QString()), QString());
}

TEST(LanguageTable, BuiltInTableGivesEveryRowBothLanguages)
{
    const KeyDocument table = LoadBuiltInLanguageTable();
    ASSERT_FALSE(table.isEmpty());
    // Group 1 captures the bracketed key and group 2 captures everything after the colon, the
    // value columns.
    const QRegularExpression keyLine(QStringLiteral("^\\[([^\\]]+)\\]:(.*)$"));
    int rows = 0;
    QString section;
    for (const QString& line : table) {
        // A '#' line opens a new section and holds no translation, so it is not counted as a row.
        if (line.startsWith(QLatin1Char('#'))) {
            section = line.mid(1);
            continue;
        }
        const QRegularExpressionMatch m = keyLine.match(line);
        ASSERT_TRUE(m.hasMatch()) << "every line is a section or a key line: " << line.toStdString();
        ++rows;
        // LanguageValueText picks one column out of the value part by language number; the English
        // column must be non-empty.
        const QString english = LanguageValueText(m.captured(2), LanguageEnglish);
        const QString chinese = LanguageValueText(m.captured(2), LanguageChineseBig5);
        EXPECT_FALSE(english.isEmpty()) << line.toStdString();
        // The Chinese column counts as translated only if at least one character is at or above
        // U+4E00, the start of the CJK unified ideographs block, so punctuation or Latin alone
        // fails.
        const bool hasChinese =
            std::any_of(chinese.begin(), chinese.end(), [](QChar c) { return c.unicode() >= 0x4E00; });
        EXPECT_TRUE(hasChinese) << "untranslated: " << line.toStdString();
        // Outside the message section, every key names a component caption.
        if (section != kMessage) {
            EXPECT_TRUE(m.captured(1).endsWith(QLatin1String(".caption"))) << line.toStdString();
        }
    }
    // Rows must number more than 600, so a table that is cut short fails here even when every line
    // it has is well formed.
    EXPECT_GT(rows, 600);

    // Texts holding commas and quotes survive the quote-aware split whole.
    const struct {
        const char* section;
        const char* key;
        int number;
        QString text;
    } rowsToCheck[] = {
        {"message", "fmsql.execbatchsql_f", LanguageEnglish,
         QStringLiteral("<1> SQL has been executed,<2> errors,details are in the log information,show all errors now?")},
        {"message", "fmobjects.adddatafile", LanguageEnglish,
         QStringLiteral("Not a valid SQL of adding file to the tablespace \"<1>\":")},
        {"message", "fmsqlload.rgerr.items", LanguageChineseBig5,
         QStringLiteral("繼續導入下一行||提交並繼續導入下一個文件||回滾並繼續導入下一個文件||回滾並退出")},
        {"message", "fmsql.newtabexceed", LanguageEnglish, QStringLiteral("The number of sheet can not exceed")},
        {"fmmain", "acchinesegb", LanguageEnglish, QStringLiteral("3.Chinese(GBK)")},
        {"fmpreferences", "Label16", LanguageEnglish, QStringLiteral("Rows Fetch(30-300,-1=All):")},
        {"fmdbinfo", "Label16", LanguageChineseBig5, QStringLiteral("\"對象\"視窗的搜索參數:")},
    };
    // These rows check that values with commas, quotes and '||' separators come back whole through
    // the indexed table.
    const LanguageTable indexed(table);
    for (const auto& row : rowsToCheck) {
        const bool message = QLatin1String(row.section) == kMessage;
        // Component keys are stored with a .caption suffix, so it is added for every section but
        // message; fmmain with acchinesegb is looked up as acchinesegb.caption.
        const QString key = QString::fromLatin1(row.key) + (message ? "" : ".caption");
        EXPECT_EQ(TranslateText(indexed, QString::fromLatin1(row.section), row.number, QString(), key), row.text)
            << row.key;
    }
}

TEST(LanguageTable, ExternalFileReplacesTheBuiltInOneOnlyWhenAskedAndPresent)
{
    TempFolder dir;
    const QString key = QStringLiteral("fmsql.close2");
    // The same row is written once as UTF-8 and once with its Chinese column in the Big5 code
    // page, and both must load to the same Unicode text.
    dir.write("utf8.txt", QStringLiteral("#message\r\n[fmsql.close2]:,Close it?,關閉嗎\r\n").toUtf8());
    dir.write("big5.txt", QByteArray("#message\r\n[fmsql.close2]:,Close it?,") +
                              platform::encodeLegacy(QStringLiteral("關閉嗎"), platform::LegacyCodePage::Big5) +
                              QByteArray("\r\n"));
    // English text of the built-in row, expected whenever the external file is not used.
    const QString builtInText = QStringLiteral("Are you Sure Close the Session");
    const struct {
        const char* flag;
        QString path;
        QString english;
        QString chinese;
    } cases[] = {
        {"1", dir.file("utf8.txt"), QStringLiteral("Close it?"), QStringLiteral("關閉嗎")},
        {"1", dir.file("big5.txt"), QStringLiteral("Close it?"), QStringLiteral("關閉嗎")},
        {"1", dir.file("missing.txt"), builtInText, QStringLiteral("確定要關閉當前連接嗎")},
        {"0", dir.file("utf8.txt"), builtInText, QStringLiteral("確定要關閉當前連接嗎")},
        {"1", QString(), builtInText, QStringLiteral("確定要關閉當前連接嗎")},
    };
    for (const auto& c : cases) {
        // Each case loads and indexes its own table without touching the current one.
        const LanguageTable table(LoadLanguageTable(QString::fromLatin1(c.flag), c.path));
        EXPECT_EQ(TranslateText(table, kMessage, LanguageEnglish, QString(), key), c.english)
            << c.path.toStdString();
        EXPECT_EQ(TranslateText(table, kMessage, LanguageChineseBig5, QString(), key), c.chinese)
            << c.path.toStdString();
    }
}

namespace {

// A window with one component of each kind the translation reaches.
struct DemoWindow {
    // Every component but the last gets an object name matching a sample key under fmdemo. The tab
    // page carries the name while its caption sits on the tab, and the unnamed button has no key,
    // so it must keep its text.
    DemoWindow()
    {
        window.setObjectName(QStringLiteral("fmdemo"));
        auto* layout = new QVBoxLayout(&window);
        ok = new QPushButton(QStringLiteral("&OK"), &window);
        ok->setObjectName(QStringLiteral("btok"));
        label = new QLabel(QStringLiteral("File Name:"), &window);
        label->setObjectName(QStringLiteral("la1"));
        group = new QGroupBox(QStringLiteral("Choose Option"), &window);
        group->setObjectName(QStringLiteral("GroupBox1"));
        tabs = new QTabWidget(&window);
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet1"));
        tabs->addTab(page, QStringLiteral("Create a New File"));
        action = new QAction(QStringLiteral("Execute Selected SQL"), &window);
        action->setObjectName(QStringLiteral("acrun"));
        menu = new QMenu(QStringLiteral("&Normal"), &window);
        menu->setObjectName(QStringLiteral("meedit"));
        untranslated = new QCheckBox(QStringLiteral("Only English"), &window);
        untranslated->setObjectName(QStringLiteral("ckonly"));
        unnamed = new QPushButton(QStringLiteral("Keep"), &window);
        // The casts give the initializer list a single element type; the action and the menu stay
        // out of the layout.
        for (QWidget* w : {static_cast<QWidget*>(ok), static_cast<QWidget*>(label), static_cast<QWidget*>(group),
                           static_cast<QWidget*>(tabs), static_cast<QWidget*>(untranslated),
                           static_cast<QWidget*>(unnamed)})
            layout->addWidget(w);
    }

    // Reads each component's visible text in a fixed order so a whole window compares as one list;
    // the tab caption comes from the tab widget, not the page.
    QStringList captions() const
    {
        return {ok->text(), label->text(), group->title(), tabs->tabText(0), action->text(), menu->title(),
                untranslated->text(), unnamed->text()};
    }

    // Held by value and parent of every component, so the components go away with it; the pointers
    // below do not own anything.
    QWidget window;
    QPushButton* ok;
    QLabel* label;
    QGroupBox* group;
    QTabWidget* tabs;
    QAction* action;
    QMenu* menu;
    QCheckBox* untranslated;
    QPushButton* unnamed;
};

} // namespace

TEST(TranslateForm, SetsCaptionsAndHintsOfEveryKindOfComponent)
{
    // Called in each widget test before any widget is created.
    testApplication();
    DemoWindow demo;
    const QStringList english = demo.captions();
    const LanguageTable table(sampleTable());

    // The captions switch to the Big5 column. The checkbox row has an empty Chinese column and the
    // last button has no key, so both keep their English text.
    ASSERT_TRUE(TranslateForm(&demo.window, table, LanguageChineseBig5, QStringLiteral("fmdemo")));
    EXPECT_EQ(demo.captions(), (QStringList{QStringLiteral("確定(&O)"), QStringLiteral("文件名:"),
                                            QStringLiteral("選擇操作"), QStringLiteral("建立新文件"),
                                            QStringLiteral("執行選中的SQL"), QStringLiteral("常用(&N)"),
                                            QStringLiteral("Only English"), QStringLiteral("Keep")}));
    // Each translated caption is also set as its component's tooltip; for the tab it is the
    // tooltip of that tab.
    EXPECT_EQ(demo.ok->toolTip(), QStringLiteral("確定(&O)"));
    EXPECT_EQ(demo.label->toolTip(), QStringLiteral("文件名:"));
    EXPECT_EQ(demo.group->toolTip(), QStringLiteral("選擇操作"));
    EXPECT_EQ(demo.tabs->tabToolTip(0), QStringLiteral("建立新文件"));
    EXPECT_EQ(demo.action->toolTip(), QStringLiteral("執行選中的SQL"));
    EXPECT_TRUE(demo.untranslated->toolTip().isEmpty()) << "a component left alone gets no hint either";

    // GBK shows the simplified form of the button text, while the tab caption holds no character
    // that changes and reads the same in both.
    ASSERT_TRUE(TranslateForm(&demo.window, table, LanguageChineseGbk, QStringLiteral("fmdemo")));
    EXPECT_EQ(demo.ok->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(demo.tabs->tabText(0), QStringLiteral("建立新文件"));

    // Going back to English takes the table's English column, which matches the texts the window
    // was built with.
    ASSERT_TRUE(TranslateForm(&demo.window, table, LanguageEnglish, QStringLiteral("fmdemo")));
    EXPECT_EQ(demo.captions(), english) << "switching back restores every caption";
}

TEST(TranslateForm, EmptyTableOrOtherSectionChangesNothing)
{
    testApplication();
    DemoWindow demo;
    const QStringList english = demo.captions();
    // An empty table returns false and changes nothing, while a table lacking the fmother section
    // returns true but finds no key to apply.
    EXPECT_FALSE(TranslateForm(&demo.window, LanguageTable(), LanguageChineseBig5, QStringLiteral("fmdemo")));
    EXPECT_TRUE(
        TranslateForm(&demo.window, LanguageTable(sampleTable()), LanguageChineseBig5, QStringLiteral("fmother")));
    EXPECT_EQ(demo.captions(), english);
}

TEST(TranslateForm, LeavesChildWindowsToTheirOwnSections)
{
    testApplication();
    DemoWindow demo;
    // A dialog parented to the window and an MDI subwindow each hold a label with the window's own
    // object name. TranslateForm must stop at them, since they are windows with their own
    // sections.
    QDialog dialog(&demo.window);
    auto* dialogLabel = new QLabel(QStringLiteral("File Name:"), &dialog);
    dialogLabel->setObjectName(QStringLiteral("la1"));
    QMdiArea area(&demo.window);
    auto* child = new QWidget;
    auto* childLabel = new QLabel(QStringLiteral("File Name:"), child);
    childLabel->setObjectName(QStringLiteral("la1"));
    area.addSubWindow(child);

    ASSERT_TRUE(
        TranslateForm(&demo.window, LanguageTable(sampleTable()), LanguageChineseBig5, QStringLiteral("fmdemo")));
    EXPECT_EQ(demo.label->text(), QStringLiteral("文件名:"));
    EXPECT_EQ(dialogLabel->text(), QStringLiteral("File Name:"));
    EXPECT_EQ(childLabel->text(), QStringLiteral("File Name:"));
}

TEST(TranslateForm, OneArgumentFormUsesTheWindowNameAsSection)
{
    testApplication();
    DemoWindow demo;
    SetCurrentLanguageTable(sampleTable());
    SetCurrentLanguageNumber(LanguageChineseBig5);
    // The one-argument form takes the current table and number and uses the window's object name,
    // fmdemo, as the section.
    TranslateForm(&demo.window);
    EXPECT_EQ(demo.label->text(), QStringLiteral("文件名:"));
    // Both globals are put back so later tests see English and no table.
    SetCurrentLanguageNumber(LanguageEnglish);
    SetCurrentLanguageTable(KeyDocument());
}
