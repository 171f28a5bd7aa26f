/*
 * Walks a window's object tree depth-first and looks up each named object's "<name>.caption" key
 * in the given section. When that key has a value, the value is turned into the text for the
 * chosen language and set as the object's caption and tool tip. Child dialogs and MDI subwindows
 * are skipped together with everything beneath them. The one-argument form supplies the current
 * language table and number, and uses the window's object name as the section.
 */
#include "app/translateform.h"

#include "app/language.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

namespace {

// A tab page sits in the tab widget's internal stack; its caption is the tab's text.
QTabWidget* owningTabWidget(QWidget* page)
{
    // A page's parent is the tab widget's stack and its grandparent the tab widget. indexOf
    // confirms the page really is one of its tabs, so a widget nested two levels deep in other
    // ways is not taken for a page.
    QWidget* stack = page->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

void setCaption(QObject* component, const QString& text)
{
    // QAction and QMenu are tested first, and the specific widget types before plain QWidget,
    // because each of them is also a QWidget. A plain widget is captioned only when it is a tab
    // page.
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(text);
        action->setToolTip(text);
    } else if (auto* menu = qobject_cast<QMenu*>(component)) {
        menu->setTitle(text);
        menu->menuAction()->setToolTip(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
        button->setText(text);
        button->setToolTip(text);
    } else if (auto* label = qobject_cast<QLabel*>(component)) {
        label->setText(text);
        label->setToolTip(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(component)) {
        box->setTitle(text);
        box->setToolTip(text);
    } else if (auto* page = qobject_cast<QWidget*>(component)) {
        if (QTabWidget* tabs = owningTabWidget(page)) {
            const int index = tabs->indexOf(page);
            tabs->setTabText(index, text);
            tabs->setTabToolTip(index, text);
        }
    }
}

// Child windows (MDI children, dialogs) are windows of their own with their own sections.
bool isOtherWindow(const QObject* object)
{
    return qobject_cast<const QMdiSubWindow*>(object) || qobject_cast<const QDialog*>(object);
}

void translateChildren(QObject* parent, const LanguageTable& table, int number, const QString& section)
{
    static const QString suffix = QStringLiteral(".caption");
    for (QObject* component : parent->children()) {
        // Skipping here also skips the recursion, so nothing inside a child window is translated
        // with this section.
        if (isOtherWindow(component))
            continue;
        const QString name = component->objectName();
        if (!name.isEmpty()) {
            const QString value = table.value(section, name + suffix);
            // An empty table value or an empty translated text leaves the component's caption as
            // it was.
            const QString text = value.isEmpty() ? QString() : LanguageValueText(value, number);
            if (!text.isEmpty())
                setCaption(component, text);
        }
        // Recursion happens whether or not the object has a name, so named objects under unnamed
        // containers are still reached.
        translateChildren(component, table, number, section);
    }
}

} // namespace

bool TranslateForm(QObject* window, const LanguageTable& table, int number, const QString& section)
{
    // A null window or an empty table returns false without touching anything.
    if (!window || table.isEmpty())
        return false;
    translateChildren(window, table, number, section);
    return true;
}

void TranslateForm(QWidget* window)
{
    if (window)
        TranslateForm(window, CurrentLanguageTable(), CurrentLanguageNumber(), window->objectName());
}
