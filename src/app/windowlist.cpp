/*
 * Keeps menu entries and tabs for open MDI children in step: entry i and tab i name the same
 * child, since both are added, renamed and removed at one index. Each entry stores its full
 * caption in its data, and lookups match by comparedPart. Choosing a tab triggers the entry at
 * that index, whose handler brings the child forward and ticks the entry. m_syncingTabs blocks
 * that path while the list itself changes the tab bar.
 */
#include "app/windowlist.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTabBar>

namespace {

const QString kSeparator = QStringLiteral(">>");

QString withoutAmpersands(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Menus and tab bars read "&" as a mnemonic mark; a caption shows as it is written.
QString displayed(const QString& caption)
{
    // Doubling "&" makes "A&B" show as written rather than underlining B.
    return QString(caption).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The data keeps the caption as given; the action's text holds the doubled form.
QString captionOf(const QAction* entry)
{
    return entry->data().toString();
}

} // namespace

WindowList::WindowList(QMenu* windowMenu, QTabBar* tabs, QMdiArea* mdi, QObject* parent)
    : QObject(parent)
    , m_menu(windowMenu)
    , m_tabs(tabs)
    , m_mdi(mdi)
{
    connect(m_tabs, &QTabBar::currentChanged, this, &WindowList::tabSelected);
}

QString WindowList::comparedPart(const QString& caption)
{
    const QString text = withoutAmpersands(caption);
    const qsizetype at = text.indexOf(kSeparator);
    // "&" is removed first, then only the text after the first ">>" counts. For example,
    // "W&1>>db&x" compares as "dbx", and a caption without ">>" compares whole.
    return at < 0 ? text : text.mid(at + kSeparator.size());
}

int WindowList::indexOf(const QString& caption) const
{
    const QString key = comparedPart(caption);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (comparedPart(captionOf(m_entries.at(i))) == key)
            return i;
    }
    return -1;
}

void WindowList::registerWindow(const QString& caption)
{
    const QString plain = withoutAmpersands(caption);
    // This duplicate check compares the whole caption without "&", not just the compared part.
    for (const QAction* entry : std::as_const(m_entries)) {
        if (withoutAmpersands(captionOf(entry)) == plain)
            return;
    }
    if (m_entries.isEmpty())
        m_separator = m_menu->addSeparator();
    auto* entry = m_menu->addAction(displayed(caption));
    entry->setData(caption);
    entry->setCheckable(true);
    connect(entry, &QAction::triggered, this, [this, entry] { bringToFront(captionOf(entry)); });
    m_entries.append(entry);
    // Adding the first tab changes the bar's current index; the flag keeps that change from
    // triggering an entry.
    const QScopedValueRollback<bool> syncing(m_syncingTabs, true);
    m_tabs->addTab(displayed(caption));
}

void WindowList::renameWindow(const QString& caption)
{
    const int index = indexOf(caption);
    if (index < 0)
        return;
    QAction* entry = m_entries.at(index);
    entry->setText(displayed(caption));
    entry->setData(caption);
    // Tab and entry share the index, since both lists hold the same positions.
    m_tabs->setTabText(index, displayed(caption));
}

void WindowList::unregisterWindow(const QString& caption)
{
    const int index = indexOf(caption);
    if (index < 0)
        return;
    // Deleting the taken action also removes it from the menu.
    delete m_entries.takeAt(index);
    {
        // Removing a tab can move the current index; the flag keeps that from bringing another
        // child forward.
        const QScopedValueRollback<bool> syncing(m_syncingTabs, true);
        m_tabs->removeTab(index);
    }
    if (m_entries.isEmpty() && m_separator) {
        delete m_separator;
        m_separator = nullptr;
    }
}

void WindowList::activateWindow(const QString& caption)
{
    // m_current is stored even when no entry matches, and bringToFront falls back to it.
    m_current = caption;
    const int index = indexOf(caption);
    // A caption with no entry clears every tick.
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries.at(i)->setChecked(i == index);
    if (index >= 0 && m_tabs->currentIndex() != index) {
        const QScopedValueRollback<bool> syncing(m_syncingTabs, true);
        m_tabs->setCurrentIndex(index);
    }
    emit activated();
}

QMdiSubWindow* WindowList::childFor(const QString& caption) const
{
    const QString key = comparedPart(caption);
    for (QMdiSubWindow* child : m_mdi->subWindowList()) {
        if (comparedPart(child->windowTitle()) == key)
            return child;
    }
    return nullptr;
}

void WindowList::bringToFront(const QString& caption)
{
    // The child is looked up among the MDI area's windows by title. A caption with no open child
    // only restores the ticks.
    QMdiSubWindow* child = childFor(caption);
    if (!child) {
        // Clicking an entry toggled its tick; the current child stays the ticked one.
        activateWindow(m_current);
        return;
    }
    m_mdi->setActiveSubWindow(child);
    activateWindow(caption);
}

void WindowList::tabSelected(int index)
{
    // Changes the list made itself are ignored, as are indexes with no entry, such as -1 when the
    // last tab goes.
    if (m_syncingTabs || index < 0 || index >= m_entries.size())
        return;
    // The tab and the menu entry at one position always name the same child.
    m_entries.at(index)->trigger();
}

QStringList WindowList::captions() const
{
    QStringList result;
    for (const QAction* entry : m_entries)
        result.append(captionOf(entry));
    return result;
}

QString WindowList::checkedCaption() const
{
    // Returns the first ticked entry's caption, or an empty string when none is ticked.
    for (const QAction* entry : m_entries) {
        if (entry->isChecked())
            return captionOf(entry);
    }
    return {};
}

bool WindowList::hasSeparator() const
{
    return m_separator != nullptr;
}
