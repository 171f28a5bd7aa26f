/*
 * Builds the Explain Plan page and runs explain plans through the worksheet context. The grid
 * reads the context's plan query through a GridModel. explain detaches the grid, lets the worker
 * reopen the query, then reattaches it in the callback, or at once if nothing started.
 */
#include "worksheet/planpage.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/worksheetcontext.h"
#include "base/tsqld01.h"
#include "base/ttools01.h"
#include "db/gridmodel.h"
#include "db/query.h"
#include "dictionary/dictionary.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

PlanPage::PlanPage(WorksheetContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("tsplan"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    edplan = new QPlainTextEdit(this);
    edplan->setObjectName(QStringLiteral("edplan"));
    edplan->setReadOnly(true);
    edplan->setMaximumWidth(200);
    left->addWidget(edplan, 1);
    auto* btexpplan = new QToolButton(this);
    btexpplan->setObjectName(QStringLiteral("btexpplan"));
    btexpplan->setText(QStringLiteral("Export"));
    connect(btexpplan, &QToolButton::clicked, this, [this] {
        // Export needs a handler, an open plan query and an idle context; otherwise the click is
        // ignored.
        if (onExport && m_context.quplan() && m_context.quplan()->isActive() && !m_context.isBusy())
            onExport();
    });
    left->addWidget(btexpplan);
    layout->addLayout(left);

    m_model = new db::GridModel(this);
    m_model->setDataset(context.quplan());
    dgplan = new QTableView(this);
    dgplan->setObjectName(QStringLiteral("dgplan"));
    dgplan->setModel(m_model);
    dgplan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgplan->verticalHeader()->setDefaultSectionSize(dgplan->fontMetrics().height() + 4);
    dgplan->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(dgplan, 1);
}

QString PlanPage::note() const
{
    return edplan->toPlainText();
}

bool PlanPage::explain(const QString& statement)
{
    db::Query* plan = m_context.quplan();
    // What the note and the error window show of it, without the line break a statement ends with.
    const QString shown = Ttools01::TrimText(statement);
    // The blank test uses the trimmed text, so a whitespace-only selection is refused before the
    // plan query is even looked at.
    if (shown.isEmpty()) {
        DialogService::instance().inform(MessageText("fmsql.sqlplan", "Please choose SQL first!"));
        return false;
    }
    if (!plan)
        return false;
    // The grid lets go of the plan while the worker opens it anew.
    m_model->setDataset(nullptr);
    // The worker gets the statement untrimmed; only the messages use the trimmed text.
    const bool started = m_context.run([plan, statement] { TSQLD01::ExplainPlan(*plan, statement); },
                                       [self = QPointer<PlanPage>(this), plan, shown](const QString& error) {
                                           if (!self)
                                               return;
                                           // The grid is reattached on success and on failure
                                           // alike, so it always ends up on the plan query again.
                                           self->m_model->setDataset(plan);
                                           self->dgplan->resizeColumnToContents(0);
                                           if (!error.isEmpty()) {
                                               ShowError(error + QStringLiteral(",SQL:") + shown);
                                               return;
                                           }
                                           // The note keeps at most 100 characters and always
                                           // appends "...". A 30-character statement shows in full
                                           // followed by "...".
                                           self->edplan->setPlainText(QStringLiteral("Action Success!SQL:")
                                                                      + shown.left(100) + QStringLiteral("..."));
                                       });
    // Without this, a refused start would leave the grid detached from the plan query.
    if (!started)
        m_model->setDataset(plan);
    return started;
}
