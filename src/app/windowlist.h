#pragma once
// The main window's list of open child windows: entries at the end of the Window menu and tabs of
// the bottom tab bar, always in the same order. Entries are matched by their text after the first
// ">>" with every "&" removed (the database label, unique per worksheet).
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;

class WindowList : public QObject {
    Q_OBJECT
public:
    WindowList(QMenu* windowMenu, QTabBar* tabs, QMdiArea* mdi, QObject* parent = nullptr);

    // The part of a list caption that identifies a child window.
    static QString comparedPart(const QString& caption);

    // Adds an entry and its tab unless an entry with the same text (without "&") exists.
    void registerWindow(const QString& caption);
    // The entry with the same compared part takes the new caption, in the menu and the tab bar.
    void renameWindow(const QString& caption);
    // Removes the entry with the same compared part and its tab.
    void unregisterWindow(const QString& caption);
    // Ticks the matching entry only and selects its tab.
    void activateWindow(const QString& caption);
    // Brings to the front the child window whose caption has the entry's compared part.
    void bringToFront(const QString& caption);

    QStringList captions() const;
    QString checkedCaption() const;
    bool hasSeparator() const;

signals:
    // A child was brought to the front or marked current: the menus' enabling may change.
    void activated();

private:
    int indexOf(const QString& caption) const;
    void tabSelected(int index);
    QMdiSubWindow* childFor(const QString& caption) const;

    QMenu* m_menu;
    QTabBar* m_tabs;
    QMdiArea* m_mdi;
    QAction* m_separator = nullptr;
    QList<QAction*> m_entries;
    QString m_current;
    bool m_syncingTabs = false;
};
