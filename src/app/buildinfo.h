#pragma once
// What the program says about itself: its version and build date, and the version and licence of each
// library it runs on, for --version and the About box.
#include <QList>
#include <QString>

namespace buildinfo {

// "1.1.40", the project's version.
QString Version();
// The day this program was compiled, as yyyy-MM-dd.
QString BuildDate();

struct Component {
    QString name;
    QString version; // empty when not loaded (the Oracle Client before the first connection)
    QString licence;
};
// Qt, SQLite, ODPI-C, the Oracle Client (once loaded), libxlsxwriter and the rest the program links.
QList<Component> Components();

// The program's own licence.
QString Licence();

} // namespace buildinfo
