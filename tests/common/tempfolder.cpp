/*
 * Creates the test's temporary folder and reads and writes whole files inside it by name.
 */
#include "tempfolder.h"

#include <QFile>
#include <stdexcept>

TempFolder::TempFolder()
{
    // A folder that cannot be created throws at once, failing the test while its fixture is being
    // built.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

void TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    // A missing or unreadable file gives an empty array, not an error.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TempFolder::exists(const QString& name) const
{
    return QFile::exists(file(name));
}
