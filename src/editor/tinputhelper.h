#pragma once
// The input assistant: while the user types a word in an editor, a small list under the caret offers
// the candidates whose names start with it; Enter, Tab or a double click puts the chosen name in place
// of the typed part as one undo step. Ctrl+Space opens the list on demand. Space accepts only when the
// user moved the selection in the list or the typed word is a candidate's whole name, so typing a short
// word and a blank never turns into a longer name. The candidates come from a CompletionSource.
//
//     TinputHelper helper(window);
//     helper.setSource(&index);
//     helper.setEditor(editor);      // again whenever another editor becomes current
//     helper.setActive(true);
#include <QListWidget>
#include <QObject>
#include <QPointer>

class CompletionSource;
class TmyEditor;

// The pop-up list: never takes the keyboard focus (keys reach it through the assistant), draws each
// entry's name bold and its kind in a column of its own.
class TInputListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TInputListBox(QWidget* parent = nullptr);
    // Width in characters of the longest name listed, where the kinds start.
    void setNameColumn(int characters) { m_nameColumn = characters; }
    int nameColumn() const { return m_nameColumn; }

private:
    int m_nameColumn = 0;
};

class TinputHelper : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultPopupNum = 2;
    static constexpr int DefaultListLimit = 30;

    // The list is a child of `host` (the worksheet), so it stays inside the window on screen.
    explicit TinputHelper(QWidget* host);
    ~TinputHelper() override;

    void setSource(const CompletionSource* source) { m_source = source; }
    // Takes over the editor's key-down and key-press hooks and hides the list on a click in it.
    void setEditor(TmyEditor* editor);
    TmyEditor* editor() const { return m_editor; }
    bool active() const { return m_active; }
    void setActive(bool active);
    int popupNum() const { return m_popupNum; }
    void setPopupNum(int width) { m_popupNum = width; }
    int listLimit() const { return m_listLimit; }
    void setListLimit(int limit) { m_listLimit = limit; }

    TInputListBox& list() const { return *m_list; }
    bool isListShown() const { return m_list->isVisible(); }
    // The word before the caret: back to the nearest blank, tab or the line start.
    QString wordBeforeCaret() const;
    // Fills the list for `prefix` and shows it under the caret, or hides it when nothing matches.
    void refreshList(const QString& prefix);
    // Puts the chosen entry's name in place of the word before the caret, as one undo step.
    void acceptItem();
    void hideList();

private:
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);
    void keyPress(char32_t code);
    void placeList();

    QPointer<TmyEditor> m_editor;
    const CompletionSource* m_source = nullptr;
    TInputListBox* m_list = nullptr;
    QString m_prefix;
    bool m_active = false;
    bool m_typing = false;
    bool m_moved = false; // the user moved the list's selection since it was filled
    int m_popupNum = DefaultPopupNum;
    int m_listLimit = DefaultListLimit;
};
