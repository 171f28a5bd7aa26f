/*
 * Registers five tool windows by name. Each factory builds a new window from the worksheet
 * context, argument and parent the registry passes. Only the calculator and Format String use the
 * argument.
 */
#include "tools/utilitytools.h"

#include "app/tfmmain.h"
#include "app/toolregistry.h"
#include "tools/tfmcalc.h"
#include "tools/tfmcomsql.h"
#include "tools/tfmfastsql.h"
#include "tools/tfmfstr.h"
#include "tools/tfmuserexec.h"

void RegisterUtilityTools(ToolRegistry& registry, Tfmmain& main)
{
    registry.add(QStringLiteral("fmuserexec"),
                 [](WorksheetContext&, const QString&, QWidget* parent) { return new Tfmuserexec(parent); });
    // The factories capture main by reference, so main must outlive them. Each call reads the
    // settings as they are at that moment.
    registry.add(QStringLiteral("fmcomsql"), [&main](WorksheetContext& context, const QString&, QWidget* parent) {
        return new Tfmcomsql(context, main.settings().commonSqlPath, &main.colorScheme(), parent);
    });
    registry.add(QStringLiteral("fmfastsql"), [&main](WorksheetContext&, const QString&, QWidget* parent) {
        // FastSQL gets the current list and a callback that hands the edited list to
        // main.setFastSqlList.
        return new Tfmfastsql(main.settings().fastSql, [&main](const QString& list) { main.setFastSqlList(list); },
                              parent);
    });
    registry.add(QStringLiteral("fmcalc"), [](WorksheetContext& context, const QString& argument, QWidget* parent) {
        return new Tfmcalc(context, argument, parent);
    });
    registry.add(QStringLiteral("fmfstr"), [&main](WorksheetContext& context, const QString& argument, QWidget* parent) {
        return new Tfmfstr(context, argument, main.settings(), main.settingsDocument(), parent);
    });
}
