#pragma once
// Icons of the tool bars' commands. Each command has a freedesktop icon name, taken from the desktop's
// icon theme; where the theme has none (a bare X server, a theme without it) the bundled public-domain
// Tango picture of that name, or of a close one, stands in.
#include <QIcon>
#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QToolBar;

// The icon of a main-window or worksheet command ("acexecsql", "achelp", ...); a null icon for a
// command without one.
QIcon CommandIcon(const QString& command);
// The freedesktop name a command's icon is looked up by (empty when it has none).
QString CommandIconName(const QString& command);

// Tool tips of `bar`'s buttons read "Caption (Key)", in the language shown at the time; `keyOf` gives a
// command's key where the action itself carries none (the worksheet's keys live on the main window's menus).
void ShowCommandToolTips(QToolBar* bar, std::function<QKeySequence(const QAction*)> keyOf = {});
