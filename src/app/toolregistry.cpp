/*
 * Maps lower-cased tool names to factories. add, contains and create all lower-case the name
 * first, so lookups ignore case, and adding a name twice replaces the earlier factory.
 */
#include "app/toolregistry.h"

#include <QDialog>

void ToolRegistry::add(const QString& name, Factory factory)
{
    m_factories.insert(name.toLower(), std::move(factory));
}

bool ToolRegistry::contains(const QString& name) const
{
    return m_factories.contains(name.toLower());
}

QStringList ToolRegistry::names() const
{
    QStringList names = m_factories.keys();
    // Names come back lower-cased and sorted, not in the order they were added.
    names.sort();
    return names;
}

std::unique_ptr<QDialog> ToolRegistry::create(const QString& name, WorksheetContext& context,
                                              const QString& argument, QWidget* parent) const
{
    const auto found = m_factories.constFind(name.toLower());
    if (found == m_factories.cend())
        return nullptr;
    // The caller owns the new window through the returned unique_ptr.
    return std::unique_ptr<QDialog>((*found)(context, argument, parent));
}
