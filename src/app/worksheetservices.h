#pragma once
// What the main window needs from a worksheet child window. A worksheet widget inherits this
// interface; the main window finds it behind the active MDI child and routes its menus to it. (Tool
// windows reach a worksheet through its WorksheetContext instead, src/app/worksheetcontext.h.)
//
//     class Tfmsql : public QWidget, public WorksheetServices { ... };
//     main->mdiArea()->addSubWindow(worksheet)->show();
//     main->windowList()->registerWindow(worksheet->listCaption());   // at set-up
//     main->windowList()->renameWindow(newCaption);                   // after Change User
//     main->windowList()->unregisterWindow(worksheet->listCaption()); // when destroyed
//     main->menus()->action("acshowc")->setEnabled(true);             // Show Child ToolBar
//     main->menus()->menu("migo");                                    // the bookmark menus
//
// Activation marks the window list on its own (the main window follows the MDI area).
//
// The main window's menu items carry the editing and execution shortcuts, so a worksheet's own
// actions of the same names should not repeat them (two equal shortcuts in one window cancel out).
#include <QString>
#include <QStringList>

class WorksheetServices {
public:
    virtual ~WorksheetServices() = default;

    // 0 for the editor-only worksheet (no database), 1 or more for a worksheet with a session.
    virtual int worksheetNumber() const = 0;
    // The worksheet's entry in the window list: user label + ">>" + database label, or the window
    // caption of the editor-only worksheet.
    virtual QString listCaption() const = 0;
    // Runs the worksheet command (action) of that name, such as "acundo" or "acexecsql".
    virtual void runCommand(const QString& actionName) = 0;
    // Moves the result grid to the bookmark, or releases it; `caption` is the menu item's text.
    virtual void gotoBookmark(const QString& caption) = 0;
    virtual void freeBookmark(const QString& caption) = 0;
    // The captions of the eight bookmark slots (n + ":" + name), empty for a free slot.
    virtual QStringList bookmarkCaptions() const { return {}; }
    // Inserts text at the caret of the current editor, replacing the selection.
    virtual void insertAtCaret(const QString& text) = 0;
    // Shows or hides the worksheet's tool bars (its control bar).
    virtual void setToolBarsVisible(bool visible) = 0;
    // Opens a script file in the current sheet (Recent Scripts), asking first when its text is unsaved.
    virtual void openScript(const QString& path) = 0;
};
