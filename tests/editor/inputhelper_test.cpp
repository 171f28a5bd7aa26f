// The input assistant on an editor: what the list offers for the word before the caret, what accepting
// puts in the text and how undo takes it back, the keys that accept, and a large name list.
#include "common/guitest.h"
#include "editor/completionsource.h"
#include "editor/tinputhelper.h"
#include "editor/tmyeditor.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each entry is "NAME : KIND"; only the part before " : " is inserted into the text.
const QStringList kWords{"SELECT : SQLKeyWord", "SET : SQLKeyWord", "SESSION : SQLKeyWord", "EMP : TABLE",
                         "EMP_HISTORY : TABLE", "EMPTY_BLOB : SQLKeyWord", "DEPT : TABLE"};

class InputHelperTest : public ::testing::Test {
protected:
    // The window is shown and active and the editor focused so QTest key events reach it; the
    // index is filled before the helper is given it as its source.
    void SetUp() override
    {
        testApplication();
        window = std::make_unique<QWidget>();
        window->resize(640, 400);
        editor = new TmyEditor(window.get());
        editor->setGeometry(0, 0, 640, 400);
        window->show();
        QApplication::setActiveWindow(window.get());
        editor->setFocus();
        index.setEntries(kWords);
        helper = new TinputHelper(window.get());
        helper->setSource(&index);
        helper->setEditor(editor);
        helper->setActive(true);
    }

    // Items still in a hidden list do not count, so tests see only what the user would see.
    QStringList shown() const
    {
        QStringList items;
        for (int i = 0; i < helper->list().count(); ++i)
            items << helper->list().item(i)->text();
        return helper->isListShown() ? items : QStringList();
    }

    void type(const QString& text) { QTest::keyClicks(editor, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(editor, k, mods); }

    std::unique_ptr<QWidget> window;
    TmyEditor* editor = nullptr;
    // The helper keeps a pointer to this index; the editor and helper are children of the window.
    CompletionIndex index;
    TinputHelper* helper = nullptr;
};

} // namespace

TEST(CompletionIndexTest, PrefixSearchExactFirstAndTheLimit)
{
    CompletionIndex index;
    // "emp : TABLE" differs from "EMP : TABLE" only in case, so the count stays at seven.
    index.setEntries(kWords + QStringList{"emp : TABLE"});
    EXPECT_EQ(index.size(), int(kWords.size())) << "the same entry in another case is kept once";
    struct Case {
        const char* prefix;
        int limit;
        QStringList expected;
    };
    // With limit 2 for "e" there is one name plus the "[MORE...]" marker, so the marker counts
    // toward the limit; an empty prefix or one starting with "(" gives nothing.
    const Case cases[] = {
        {"se", 30, {"SELECT : SQLKeyWord", "SESSION : SQLKeyWord", "SET : SQLKeyWord"}},
        {"set", 30, {"SET : SQLKeyWord"}},
        {"emp", 30, {"EMP : TABLE", "EMPTY_BLOB : SQLKeyWord", "EMP_HISTORY : TABLE"}},
        {"e", 2, {"EMP : TABLE", "[MORE...]"}},
        {"(se", 30, {}},
        {"", 30, {}},
        {"x", 30, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.candidates(c.prefix, c.limit), c.expected) << c.prefix;
    EXPECT_EQ(completion::InsertedName("EMP : TABLE"), "EMP");
    EXPECT_TRUE(completion::InsertedName("[MORE...]").isEmpty());
    // The wide character counts two columns and "a" one, giving 3.
    EXPECT_EQ(completion::PrefixWidth(QString::fromUtf8("表a")), 3);
}

// (text typed, keys) -> the list shown, the text after accepting, the text after one undo.
TEST_F(InputHelperTest, TypingOffersAndEnterOrTabAcceptsAsOneUndoStep)
{
    // After "e" alone the list stays hidden; the next character makes the prefix "em" and shows
    // it.
    type("select * from e");
    EXPECT_TRUE(shown().isEmpty()) << "one character is below the threshold";
    type("m");
    EXPECT_EQ(shown(), QStringList({"EMP : TABLE", "EMPTY_BLOB : SQLKeyWord", "EMP_HISTORY : TABLE"}));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(helper->list().currentRow(), 2) << "Down moves the list, not the caret";
    EXPECT_EQ(editor->CaretY(), 1);
    key(Qt::Key_Return);
    // The blank after "select" matched SELECT exactly, which is why the keyword appears
    // upper-cased.
    EXPECT_EQ(editor->Text(), "SELECT * from EMP_HISTORY")
        << "Space took the exact SELECT; Enter inserts the name and no line break";
    EXPECT_FALSE(helper->isListShown());
    editor->Undo();
    // One undo takes back the whole acceptance and restores the typed "em".
    EXPECT_EQ(editor->Text(), "SELECT * from em");

    editor->SetText(QString());
    type("se");
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->Text(), "SELECT");
}

// Space accepts only an exact match or a selection the user moved to; otherwise it is just a blank.
TEST_F(InputHelperTest, SpaceAcceptsOnlyAChosenOrExactEntry)
{
    type("em");
    ASSERT_TRUE(helper->isListShown());
    // "em" is no exact entry and the selection was never moved, so the blank is inserted as typed.
    type(" x");
    EXPECT_EQ(editor->Text(), "em x");

    editor->SetText(QString());
    // "emp" matches EMP exactly, so the blank accepts it.
    type("emp");
    type(" x");
    EXPECT_EQ(editor->Text(), "EMP x");

    editor->SetText(QString());
    type("se");
    // Down moves from SELECT to SESSION, and that user choice is what the blank accepts.
    key(Qt::Key_Down);
    type(" x");
    EXPECT_EQ(editor->Text(), "SESSION x");

    // Ctrl+Space opens the list on demand, also below the threshold; Escape closes it.
    editor->SetText(QString());
    type("d");
    EXPECT_FALSE(helper->isListShown());
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(shown(), QStringList{"DEPT : TABLE"});
    key(Qt::Key_Escape);
    EXPECT_FALSE(helper->isListShown());
    EXPECT_EQ(editor->Text(), "d");

    // Inactive, nothing is offered.
    helper->setActive(false);
    type("ep");
    EXPECT_FALSE(helper->isListShown());
}

TEST_F(InputHelperTest, FiftyThousandNamesAnswerAtOnce)
{
    QStringList names = kWords;
    // Adds T00000 to T49999, zero-padded to five digits, before the last table.
    for (int i = 0; i < 50000; ++i)
        names << QStringLiteral("T%1 : TABLE").arg(i, 5, 10, QLatin1Char('0'));
    names << "EMPLOYEES : TABLE";
    index.setEntries(names);
    QElapsedTimer clock;
    clock.start();
    type("emp");
    // Typing three characters into a list this size must take under one second.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(shown(), QStringList({"EMP : TABLE", "EMPLOYEES : TABLE", "EMPTY_BLOB : SQLKeyWord", "EMP_HISTORY : TABLE"}))
        << "a table typed is found however many names sort before it";
    // "T0" matches 10000 names; the limit of 30 yields 29 names followed by the marker.
    const QStringList many = index.candidates("T0", 30);
    EXPECT_EQ(many.size(), 30);
    EXPECT_EQ(many.constLast(), "[MORE...]");
}
