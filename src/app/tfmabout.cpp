/*
 * Builds the About dialog in one pass: a heading with the application icon, version, summary and
 * build date, a read-only table of the components buildinfo reports, a line naming the licence and
 * the folder of its texts, and an OK button that accepts the dialog. Every visible text goes
 * through MessageText with an English default. The table stays reachable through components()
 * after construction.
 */
#include "app/tfmabout.h"

#include "app/buildinfo.h"
#include "app/language.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

Tfmabout::Tfmabout(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmabout"));
    setWindowTitle(MessageText("fmabout.caption", "About Quillmate"));

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("lbtitle"));
    title->setTextFormat(Qt::RichText);
    // The label renders rich text, so the version and translated texts are HTML-escaped; the build
    // date is inserted as it stands.
    title->setText(QStringLiteral("<h2>Quillmate %1</h2><p>%2</p><p>%3 %4</p>")
                       .arg(buildinfo::Version().toHtmlEscaped(),
                            MessageText("fmabout.summary", "A workbench for Oracle databases").toHtmlEscaped(),
                            MessageText("fmabout.builddate", "Built on").toHtmlEscaped(), buildinfo::BuildDate()));
    auto* head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addWidget(title, 1);

    const QList<buildinfo::Component> parts = buildinfo::Components();
    // The row count is fixed from the component list before the loop fills each row's three cells.
    tbcomponents = new QTableWidget(int(parts.size()), 3, this);
    tbcomponents->setObjectName(QStringLiteral("tbcomponents"));
    tbcomponents->setHorizontalHeaderLabels({MessageText("fmabout.component", "Component"),
                                             MessageText("fmabout.version", "Version"),
                                             MessageText("fmabout.licence", "Licence")});
    tbcomponents->verticalHeader()->hide();
    // Rows are one line of the table's font high plus 6 pixels.
    tbcomponents->verticalHeader()->setDefaultSectionSize(tbcomponents->fontMetrics().height() + 6);
    // No focus, no editing and no selection leave the table for display only.
    tbcomponents->setFocusPolicy(Qt::NoFocus);
    tbcomponents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbcomponents->setSelectionMode(QAbstractItemView::NoSelection);
    const QString notLoaded = MessageText("fmabout.notloaded", "not loaded");
    for (int row = 0; row < parts.size(); ++row) {
        const buildinfo::Component& part = parts.at(row);
        tbcomponents->setItem(row, 0, new QTableWidgetItem(part.name));
        // A component with an empty version string shows the "not loaded" text instead of a blank
        // cell.
        tbcomponents->setItem(row, 1, new QTableWidgetItem(part.version.isEmpty() ? notLoaded : part.version));
        tbcomponents->setItem(row, 2, new QTableWidgetItem(part.licence));
    }
    tbcomponents->resizeColumnsToContents();
    tbcomponents->horizontalHeader()->setStretchLastSection(true);

    // Installed, the texts sit beside the program's folder; run from a build folder, the installed place is named.
    QString docDir = QStringLiteral("/usr/" QM_DOC_DIR);
    const QDir installed(QApplication::applicationDirPath() + QStringLiteral("/../" QM_DOC_DIR));
    if (installed.exists())
        docDir = installed.canonicalPath();
    auto* licence = new QLabel(this);
    licence->setObjectName(QStringLiteral("lblicence"));
    licence->setWordWrap(true);
    // The <1> and <2> markers in the message are filled, in order, with the licence name and the
    // documentation folder.
    licence->setText(MessageText("fmabout.licencetext",
                                 "Quillmate is free software under the <1> licence. The full licence texts of the "
                                 "program and of the libraries it uses are installed with it in <2>.",
                                 {buildinfo::Licence(), docDir}));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    // Stretch factor 1 gives the table all extra height when the dialog grows.
    layout->addWidget(tbcomponents, 1);
    layout->addWidget(licence);
    layout->addWidget(buttons);
    resize(600, 540);
}
