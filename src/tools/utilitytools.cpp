#include "tools/utilitytools.h"

#include "app/toolregistry.h"
#include "tools/tfmuserexec.h"

void RegisterUtilityTools(ToolRegistry& registry)
{
    registry.add(QStringLiteral("fmuserexec"),
                 [](WorksheetContext&, const QString&, QWidget* parent) { return new Tfmuserexec(parent); });
}
