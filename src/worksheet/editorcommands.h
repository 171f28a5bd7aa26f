#pragma once
// The worksheet's editing commands on its current editor: find and replace (with a search state of
// their own), go to a line, case, line and blank commands, clearing, loading, saving and printing the
// script, and the calculator hand-off. The worksheet owns one and names its commands in its command
// table; it works on whatever editor `editor` gives, so a test can hand it a lone editor.
//
//     EditorCommands commands(window, [&] { return &editor; });
//     commands.openTool = [&](const QString& name) { ... };  // the calculator window, by name
//     commands.find();                                         // shows the Find dialog
#include "editor/skysearch.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QPrinter;
class QWidget;
class Tfmfind;
class TmyEditor;

class EditorCommands : public QObject {
    Q_OBJECT
public:
    EditorCommands(QWidget* window, std::function<TmyEditor*()> editor);
    ~EditorCommands() override;

    // Opens a tool window by name (the calculator); unset, the calculator is not offered.
    std::function<void(const QString& name)> openTool;
    // Told of every script loaded or saved (the recent scripts list).
    std::function<void(const QString& path)> scriptUsed;

    // Find and Replace show their dialog and start the search state at the top of the text.
    void find();
    void replace();
    // The dialog's Find Next, downwards or upwards from the last match: selects the next match, or
    // says it was not found (and starts again from the top). False when nothing was selected.
    bool findNext(bool downwards);
    // Find Next and Find Previous from the worksheet's keys: the dialog's search again, or, before
    // there is one, the Find dialog.
    void findAgain();
    void findAgainUpwards();
    // Replaces the selection when it is a match, then finds the next one.
    void replaceOne();
    // Replaces every match (in the selection with "in selection only") as one undo step; the number.
    int replaceAll();
    Tfmfind* findDialog();

    void goALine();
    void upperCase();
    void lowerCase();
    void deleteSelection();
    void deleteLine();
    void deleteBlankLines();
    void increaseBlank();
    void decreaseBlank();
    void toggleComment();
    void clear();
    // Load SQL: asks for a file (and first, when the sheet holds unsaved text, whether to replace it).
    void load();
    // Opens a script into the current editor without asking for a file name: the command line and a
    // dropped file. Asks first when the sheet holds unsaved text. False when nothing was opened.
    bool openScript(const QString& path);
    // Save SQL: asks for a file name, writes the text and says "Save OK!".
    void save();
    // Print: the print dialog, then printTo.
    void print();
    // Prints the editor's text as plain text: a heading line, then every line, wrapped at the page's width.
    bool printTo(QPrinter& printer);
    void calculate();

protected:
    // A file dropped anywhere on the worksheet opens in its current sheet.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Any change of the searched text starts the search again from the top.
    void textChanged();

private:
    TmyEditor* editorForEdit() const;
    void watch(TmyEditor* editor);
    void resetSearch();
    SkySearchOptions searchOptions(bool& valid);
    // Asks before the text of the sheet is replaced by a file, when it holds unsaved text.
    bool mayReplaceText(TmyEditor& editor);
    bool loadInto(TmyEditor& editor, const QString& path);
    void select(TmyEditor& editor, const SkySearch& search, const SkyMatch& match);
    void notFound(const QString& text);
    // Marks every match on the screen of `editor` (none: takes the marks away).
    void markMatches(TmyEditor* editor, const SkySearchOptions& options);

    QWidget* m_window;
    std::function<TmyEditor*()> m_editor;
    QPointer<Tfmfind> m_dialog;
    // The search state: the editor searched and the last match in it (none: start at the top).
    QPointer<TmyEditor> m_searched;
    QPointer<TmyEditor> m_marked;
    SkyMatch m_last;
    QString m_folder; // where the last script was loaded from or saved to
};
