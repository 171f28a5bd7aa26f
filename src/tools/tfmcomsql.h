#pragma once
// The Common SQL window: the personal SQL library as a tree (title → function → code), the boxes to
// edit an entry, and the hand-off of code to the worksheet's editor. Changes are written back when the
// window closes; a library that could not be read is never written over.
#include "editor/skyparser.h"
#include "tools/commonsqllibrary.h"

#include <QDialog>

struct ColorScheme;
class QAction;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TmyEditor;
class WorksheetContext;

class Tfmcomsql : public QDialog {
    Q_OBJECT
public:
    // The node kinds of the tree, in the items' Qt::UserRole.
    enum NodeKind { TitleNode = 1, FunctionNode, CodeNode };

    // `scheme` colours the code box as the sheets are coloured; without one the built-in scheme is used.
    Tfmcomsql(WorksheetContext& context, const QString& libraryPath, const ColorScheme* scheme = nullptr,
              QWidget* parent = nullptr);

    const CommonSqlLibrary& library() const { return m_library; }

    // The tool bar's commands, also for tests.
    void clearAll();
    void deleteEntry();
    void commitEntry();
    void editSql();
    void chooseFile();
    void importFile();
    void saveAs();

    // Loads the library from the file box's file and shows it; false (after showing why) when it failed.
    bool loadLibrary();

    QTreeWidget* tvsql9 = nullptr;
    QLineEdit* edfilter = nullptr;
    QLineEdit* edtitle9 = nullptr;
    QLineEdit* edfun9 = nullptr;
    TmyEditor* edsql9 = nullptr;
    QLineEdit* edfname = nullptr;
    QToolButton* btfile = nullptr;

public slots:
    // Closing saves a modified library first; a failed save asks before the changes are lost.
    void done(int result) override;

private:
    void buildForm(const ColorScheme* scheme);
    void reset();
    void buildTree();
    void select(QTreeWidgetItem* item);
    bool keepOrDropChanges();
    QAction* addTool(const char* name, const QString& caption, void (Tfmcomsql::*slot)());

    WorksheetContext& m_context;
    TSkyParser m_parser; // the code box highlights SQL as the sheets do
    CommonSqlLibrary m_library;
    bool m_newEntry = true;
    QString m_title;    // remembered from the last selected title or code node
    QString m_function; // remembered from the last selected code node
};
