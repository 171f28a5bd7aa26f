#pragma once
// The worksheet's object search panel (paview): finds objects by owner, type and name pattern in one of
// the three object views and shows them as a tree owner -> type -> object, INVALID objects marked. A
// filter box narrows the tree as the user types; Search from the Result walks it; Description opens the
// object browser on the chosen object. The listing runs on the worksheet's session through its context,
// off the window's thread, so Cancel breaks it and the window keeps painting.
//
//     auto* panel = new ObjectSearchPanel(context, worksheet);
//     panel->useActions([&](const QString& name) { return worksheet.action(name); });
//     panel->onStatement = [&](const QString& sql) { worksheet.setLastStatement(sql); };
//     panel->onDescribe = [&](const QString& selection) { ... open the object browser ... };
#include <QWidget>

#include <functional>

class ObjectTreeModel;
class QAction;
class QButtonGroup;
class QLineEdit;
class QToolBar;
class QToolButton;
class QTreeView;
class WorksheetContext;

class ObjectSearchPanel : public QWidget {
    Q_OBJECT
public:
    // The ranges, in the order of the radio group rgs.
    enum Range { UserObjects = 0, AllObjects = 1, DbaObjects = 2 };

    ObjectSearchPanel(WorksheetContext& context, QWidget* parent = nullptr);

    // The worksheet's commands the panel's buttons show: acrefdata, acdesc, acexpandall, accollapseall,
    // acsdata.
    void useActions(const std::function<QAction*(const QString& name)>& action);
    // The listing's text, which becomes the worksheet's last statement.
    std::function<void(const QString& statement)> onStatement;
    // Opens the object browser on the chosen object ("[TYPE] NAME", as edsel shows it).
    std::function<void(const QString& selection)> onDescribe;

    // Search (acrefdata): the tree anew for the search text and range.
    void search();
    // Search from the Result (acsdata): the next node whose text holds edsndata's text.
    void searchInResult();
    // Description (acdesc).
    void describe();
    void expandAll();
    void collapseAll();

    ObjectTreeModel& model() const { return *m_model; }
    QTreeView* tree() const { return tvmain; }
    // Whether Description applies to the chosen node.
    bool canDescribe() const { return m_describable; }
    // A side panel's width: the editor keeps the room; the tool bar folds what does not fit.
    QSize sizeHint() const override;

private:
    void chooseNode();
    void updateDescribeButton();
    void showTree();
    QString rangeView(int range) const;

    WorksheetContext& m_context;
    ObjectTreeModel* m_model = nullptr;
    int m_shownRange = UserObjects; // the range of the search the tree shows
    bool m_describable = false;
    QAction* m_describeAction = nullptr;

    QLineEdit* edobj = nullptr;
    QButtonGroup* m_range = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLineEdit* edsel = nullptr;
    QToolBar* obar = nullptr;
    QToolButton* tbdesc = nullptr;
    QLineEdit* edsndata = nullptr;
    QToolButton* tbsdata = nullptr;
    QLineEdit* edfilter = nullptr;
    QTreeView* tvmain = nullptr;
};
