#pragma once
// The About box: the program's version and build date, the version of every library it runs on (the
// Oracle Client's once a connection has loaded it) and the licences.
#include <QDialog>

class QTableWidget;

class Tfmabout : public QDialog {
    Q_OBJECT
public:
    explicit Tfmabout(QWidget* parent = nullptr);

    QTableWidget* components() const { return tbcomponents; }

private:
    QTableWidget* tbcomponents = nullptr;
};
