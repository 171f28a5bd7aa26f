#pragma once
// The worksheet's Explain Plan page (tsplan): a note of what was explained (edplan), the plan as an
// indented tree in a grid (dgplan on the worksheet's plan query) and Export (btexpplan). Explaining runs
// on the worksheet's session through its context, off the window's thread; it leaves the session's open
// transaction as it was.
//
//     auto* page = new PlanPage(context, resultTabs);
//     page->onExport = [&] { ... the export dialog on context.quplan() ... };
//     page->explain(selectedText);
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QTableView;
class WorksheetContext;

namespace db {
class GridModel;
}

class PlanPage : public QWidget {
    Q_OBJECT
public:
    PlanPage(WorksheetContext& context, QWidget* parent = nullptr);

    // Explains `statement`; a blank one is refused with "Please choose SQL first!". False when nothing
    // started (blank, or the session busy).
    bool explain(const QString& statement);
    // btexpplan.
    std::function<void()> onExport;

    db::GridModel& model() const { return *m_model; }
    QString note() const;

private:
    WorksheetContext& m_context;
    db::GridModel* m_model = nullptr;
    QPlainTextEdit* edplan = nullptr;
    QTableView* dgplan = nullptr;
};
