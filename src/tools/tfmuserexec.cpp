/*
 * Builds the batch parameter dialog: three labelled line edits, filled when the dialog is built,
 * and GO! and Cancel buttons that record the choice in m_go before closing. The getters return the
 * boxes' text exactly as typed. No check is made that the error count is a number.
 */
#include "tools/tfmuserexec.h"

#include "app/translateform.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes the edit the caption's buddy and adds both as one form row; returns the edit so the caller
// can keep it.
QLineEdit* addRow(QWidget* parent, QFormLayout* form, const char* labelName, const QString& caption,
                  const char* boxName, const QString& value)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(labelName));
    auto* box = new QLineEdit(value, parent);
    box->setObjectName(QLatin1String(boxName));
    label->setBuddy(box);
    form->addRow(label, box);
    return box;
}

} // namespace

Tfmuserexec::Tfmuserexec(QWidget* parent, const QTime& now) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmuserexec"));
    setWindowTitle(QStringLiteral("Execute Batch SQL"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Parameters of the batch run"), this);
    title->setObjectName(QStringLiteral("Label4"));
    layout->addWidget(title);

    auto* group = new QGroupBox(QStringLiteral("Execution"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout(group);
    // Every showing starts from these values; nothing of an earlier run is kept.
    edtag = addRow(group, form, "Label2", QStringLiteral("Tag String:"), "edtag", now.toString(QStringLiteral("HH_mm_ss")));
    edsp = addRow(group, form, "Label3", QStringLiteral("SQL Separator:"), "edsp", QStringLiteral(";"));
    edcount = addRow(group, form, "Label1", QStringLiteral("Error Count:"), "edcount", QStringLiteral("0"));
    auto* hint = new QLabel(QStringLiteral("(0 means stop at the first error)"), group);
    hint->setObjectName(QStringLiteral("Label5"));
    // An empty label puts the hint under the boxes, in the field column.
    form->addRow(QString(), hint);
    layout->addWidget(group);

    btgo = new QPushButton(QStringLiteral("&GO!"), this);
    btgo->setObjectName(QStringLiteral("btgo"));
    // GO! is the default button, so Enter in a box runs the batch.
    btgo->setDefault(true);
    btcancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btcancel->setObjectName(QStringLiteral("btcancel"));
    // m_go is set before accept, so it is already true when the dialog's result is read.
    connect(btgo, &QPushButton::clicked, this, [this] {
        m_go = true;
        accept();
    });
    connect(btcancel, &QPushButton::clicked, this, [this] {
        m_go = false;
        reject();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btgo);
    buttons->addWidget(btcancel);
    layout->addLayout(buttons);

    // Translation runs once, after every named widget exists.
    TranslateForm(this);
}

QString Tfmuserexec::tag() const
{
    return edtag->text();
}

QString Tfmuserexec::separator() const
{
    return edsp->text();
}

QString Tfmuserexec::errorCount() const
{
    return edcount->text();
}
