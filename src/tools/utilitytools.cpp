#include "tools/utilitytools.h"

#include "app/toolregistry.h"
#include "tools/tfmcalc.h"
#include "tools/tfmfstr.h"
#include "tools/tfmuserexec.h"

void RegisterUtilityTools(ToolRegistry& registry, AppSettings& settings, KeyDocument& document)
{
    registry.add(QStringLiteral("fmuserexec"),
                 [](WorksheetContext&, const QString&, QWidget* parent) { return new Tfmuserexec(parent); });
    registry.add(QStringLiteral("fmcalc"), [](WorksheetContext& context, const QString& argument, QWidget* parent) {
        return new Tfmcalc(context, argument, parent);
    });
    registry.add(QStringLiteral("fmfstr"),
                 [&settings, &document](WorksheetContext& context, const QString& argument, QWidget* parent) {
                     return new Tfmfstr(context, argument, settings, document, parent);
                 });
}
