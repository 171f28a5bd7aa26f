/*
 * Maps command names to icons and gives tool bar buttons tool tips that include the command's key.
 * A fixed table pairs each command with a desktop theme icon name and an optional separate bundled
 * picture name. CommandIcon asks the theme first and falls back to pictures from the resource
 * tree; CommandIconName gives the theme name alone. ShowCommandToolTips attaches one
 * ToolTipFilter, parented to the bar, to the bar and its current child widgets, and the filter
 * extends itself to children added later.
 */
#include "app/commandicons.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QHelpEvent>
#include <QToolBar>
#include <QToolTip>

namespace {

struct CommandIconEntry {
    const char* command;
    const char* themeName;
    const char* bundledName; // the bundled picture where the theme name has none of its own
};

// Lookups scan this array in order by exact command name, so a name listed twice resolves to its
// first entry. A null bundledName makes the theme name double as the bundled file name.
const CommandIconEntry kIcons[] = {
    // The main window's tool bar and Help menu.
    {"acexit", "application-exit", "system-log-out"},
    {"acnew", "network-server", nullptr},
    {"acrall", "edit-clear", nullptr},
    {"achelp", "help-browser", nullptr},
    {"acabout", "help-about", "dialog-information"},
    // The worksheet's tool bars.
    {"acexecsql", "media-playback-start", nullptr},
    {"acexecbatch", "media-seek-forward", nullptr},
    {"accommit", "document-save", nullptr},
    {"acrollback", "document-revert", "go-previous"},
    {"acchangeuser", "system-users", nullptr},
    {"acnewts", "tab-new", nullptr},
    {"acclosets", "list-remove", nullptr},
    {"acincblank", "format-indent-more", nullptr},
    {"acdecblank", "format-indent-less", nullptr},
    {"acundo", "edit-undo", nullptr},
    {"accolor", "preferences-desktop-theme", nullptr},
    {"acCalculator", "accessories-calculator", nullptr},
    {"actsql", "document-open-recent", "edit-find"},
    {"acfstr", "format-justify-fill", nullptr},
    {"acfsql", "preferences-desktop-keyboard-shortcuts", nullptr},
    {"acdbinfo", "dialog-information", nullptr},
    {"accommonsql", "accessories-text-editor", nullptr},
    {"acfiledb", "drive-harddisk", nullptr},
    {"acexecp", "system-run", "utilities-terminal"},
    {"acsqlload", "document-open", nullptr},
    {"acobj", "system-file-manager", nullptr},
    {"acsqlupdate", "view-refresh", nullptr},
    {"acplan", "document-properties", nullptr},
    {"accompileobj", "applications-development", nullptr},
    {"acsearch", "system-search", nullptr},
    {"acihelp", "accessories-character-map", nullptr},
    {"accsql", "text-x-script", nullptr},
    {"acsaveseq", "document-save-as", nullptr},
    {"acclose", "window-close", "system-log-out"},
    {"accancel", "process-stop", nullptr},
};

// Returns a pointer into the static table, valid for the whole run, or nullptr for an unknown
// command.
const CommandIconEntry* entryOf(const QString& command)
{
    for (const CommandIconEntry& entry : kIcons) {
        if (command == QLatin1String(entry.command))
            return &entry;
    }
    return nullptr;
}

// The bundled pictures: public-domain Tango icons copied at build time, at the sizes tool bars and menus use.
QIcon bundledIcon(const QString& name)
{
    QIcon icon;
    // Adds only the sizes whose file exists. A name with no files gives a null icon, which leaves
    // the theme lookup without a fallback.
    for (const char* size : {"16x16", "22x22", "32x32"}) {
        const QString file = QStringLiteral(":/icons/%1/%2.png").arg(QLatin1String(size), name);
        if (QFile::exists(file))
            icon.addFile(file);
    }
    return icon;
}

class ToolTipFilter : public QObject {
public:
    ToolTipFilter(QToolBar* bar, std::function<QKeySequence(const QAction*)> keyOf)
        : QObject(bar)
        , m_bar(bar)
        , m_keyOf(std::move(keyOf))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // New children of the bar, such as buttons for actions added later, get this filter too.
        // The ChildAdded event itself is passed on.
        if (watched == m_bar && event->type() == QEvent::ChildAdded) {
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                child->installEventFilter(this);
            return false;
        }
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* help = static_cast<QHelpEvent*>(event);
        // The help position is in the child's coordinates; mapping it to the bar lets actionAt
        // find the action whose button sits under the pointer.
        const QAction* action = widget ? m_bar->actionAt(widget->mapTo(m_bar, help->pos())) : nullptr;
        if (!action || action->text().isEmpty())
            return false;
        // Mnemonic markers are dropped from the caption; e.g. "&Help" with key F1 shows "Help
        // (F1)".
        QString tip = action->text().remove(QLatin1Char('&'));
        QKeySequence key = action->shortcut();
        // The callback is consulted only when the action carries no shortcut of its own.
        if (key.isEmpty() && m_keyOf)
            key = m_keyOf(action);
        if (!key.isEmpty())
            tip += QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')');
        QToolTip::showText(help->globalPos(), tip, widget);
        // Returning true consumes the event, so the button's default tool tip is not shown as
        // well.
        return true;
    }

private:
    QToolBar* m_bar;
    std::function<QKeySequence(const QAction*)> m_keyOf;
};

} // namespace

QString CommandIconName(const QString& command)
{
    const CommandIconEntry* entry = entryOf(command);
    return entry ? QString::fromLatin1(entry->themeName) : QString();
}

QIcon CommandIcon(const QString& command)
{
    const CommandIconEntry* entry = entryOf(command);
    // Unknown commands give a null QIcon. QIcon::fromTheme uses the bundled icon only when the
    // theme lacks the name.
    if (!entry)
        return {};
    const QString bundled = QString::fromLatin1(entry->bundledName ? entry->bundledName : entry->themeName);
    return QIcon::fromTheme(QString::fromLatin1(entry->themeName), bundledIcon(bundled));
}

void ShowCommandToolTips(QToolBar* bar, std::function<QKeySequence(const QAction*)> keyOf)
{
    auto* filter = new ToolTipFilter(bar, std::move(keyOf));
    // The buttons receive the tool tip event; the bar tells of buttons added later.
    bar->installEventFilter(filter);
    // findChildren searches recursively, so every descendant widget present now is filtered, not
    // only direct buttons.
    for (QWidget* button : bar->findChildren<QWidget*>())
        button->installEventFilter(filter);
}
