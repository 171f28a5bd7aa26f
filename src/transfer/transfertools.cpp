#include "transfer/transfertools.h"

#include "app/toolregistry.h"
#include "app/worksheetcontext.h"
#include "db/query.h"
#include "transfer/tfmexport.h"

namespace {

// Replacing the editor's text is one undo step, which brings the text before the export back.
Tfmexport::EditorTarget worksheetEditor(WorksheetContext& context)
{
    return {[&context] { return context.editorText(); },
            [&context](const QString& text) { context.replaceEditorText(text, 0); }};
}

} // namespace

void RegisterTransferTools(ToolRegistry& registry)
{
    registry.add(QStringLiteral("fmexport"), [](WorksheetContext& context, const QString& title, QWidget* parent) {
        return new Tfmexport(context, context.resultQuery(), worksheetEditor(context), title, parent);
    });
    // The worksheet's Explain Plan page exports its plan the same way, without a title.
    registry.add(QStringLiteral("fmexportplan"), [](WorksheetContext& context, const QString&, QWidget* parent) {
        return new Tfmexport(context, context.quplan(), worksheetEditor(context), QString(), parent);
    });
}
