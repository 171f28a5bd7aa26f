/*
 * Registers the "fmcolor" tool. Each open builds a Tfmcolor over the main window's scheme,
 * settings document and fonts; its callback calls schemeChanged.
 */
#include "app/apptools.h"

#include "app/tfmcolor.h"
#include "app/tfmmain.h"
#include "app/toolregistry.h"

void RegisterAppTools(ToolRegistry& registry, Tfmmain& main)
{
    registry.add(QStringLiteral("fmcolor"), [&main](WorksheetContext&, const QString&, QWidget* parent) {
        return new Tfmcolor(main.colorScheme(), main.settingsDocument(), main.schemeFonts(),
                            [&main] { main.schemeChanged(); }, parent);
    });
}
