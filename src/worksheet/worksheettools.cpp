/*
 * Registers the LookUp SQL tool under "fmtsql"; each window is given the context and the settings'
 * history path, read as the window opens.
 */
#include "worksheet/worksheettools.h"

#include "app/appsettings.h"
#include "app/toolregistry.h"
#include "worksheet/tfmtsql.h"

void RegisterWorksheetTools(ToolRegistry& registry, const AppSettings& settings)
{
    registry.add(QStringLiteral("fmtsql"), [&settings](WorksheetContext& context, const QString&, QWidget* parent) {
        return new Tfmtsql(context, settings.historyPath, parent);
    });
}
