#include "transfer/transfertools.h"

#include "app/toolregistry.h"
#include "app/worksheetcontext.h"
#include "db/query.h"
#include "transfer/tfmexport.h"

void RegisterTransferTools(ToolRegistry& registry)
{
    registry.add(QStringLiteral("fmexport"), [](WorksheetContext& context, const QString& title, QWidget* parent) {
        // Replacing the editor's text is one undo step, which brings the text before the export back.
        Tfmexport::EditorTarget editor{[&context] { return context.editorText(); },
                                       [&context](const QString& text) { context.replaceEditorText(text, 0); }};
        return new Tfmexport(context, context.resultQuery(), std::move(editor), title, parent);
    });
}
