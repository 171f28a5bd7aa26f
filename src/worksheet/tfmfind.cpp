/*
 * Builds the dialog's widgets once, with the text fields and options on the left and the buttons
 * on the right, and turns button presses and F3 keys into signals. showFor switches between the
 * find and replace layouts and resets the fields; the accessors read the widgets' state at the
 * moment the owner handles a signal. Besides whether it was last shown for replacing, the dialog
 * keeps no search state of its own.
 */
#include "worksheet/tfmfind.h"

#include "app/language.h"
#include "app/translateform.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so a widget is created, named and stored in
// one expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

Tfmfind::Tfmfind(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmfind"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* texts = new QGridLayout;
    texts->addWidget(named(new QLabel(QStringLiteral("Find what:"), this), "lafind"), 0, 0);
    edfind = named(new QLineEdit(this), "edfind");
    edfind->setMinimumWidth(260);
    texts->addWidget(edfind, 0, 1);
    lareplace = named(new QLabel(QStringLiteral("Replace with:"), this), "lareplace");
    texts->addWidget(lareplace, 1, 0);
    edreplace = named(new QLineEdit(this), "edreplace");
    texts->addWidget(edreplace, 1, 1);
    left->addLayout(texts);

    auto* optionsRow = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    ckcase = named(new QCheckBox(QStringLiteral("Match &case"), this), "ckcase");
    ckword = named(new QCheckBox(QStringLiteral("Match &whole word only"), this), "ckword");
    ckregex = named(new QCheckBox(QStringLiteral("Regular e&xpression"), this), "ckregex");
    ckwrap = named(new QCheckBox(QStringLiteral("Wra&p around"), this), "ckwrap");
    ckselection = named(new QCheckBox(QStringLiteral("Replace All in &selection only"), this), "ckselection");
    for (QCheckBox* box : {ckcase, ckword, ckregex, ckwrap, ckselection})
        checks->addWidget(box);
    optionsRow->addLayout(checks);
    auto* direction = named(new QGroupBox(QStringLiteral("Direction"), this), "gbdirection");
    auto* directionLayout = new QVBoxLayout(direction);
    rbup = named(new QRadioButton(QStringLiteral("&Up"), direction), "rbup");
    rbdown = named(new QRadioButton(QStringLiteral("&Down"), direction), "rbdown");
    directionLayout->addWidget(rbup);
    directionLayout->addWidget(rbdown);
    optionsRow->addWidget(direction, 0, Qt::AlignTop);
    left->addLayout(optionsRow);
    lanote = named(new QLabel(this), "lanote");
    left->addWidget(lanote);
    left->addStretch(1);
    layout->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    btnext = named(new QPushButton(QStringLiteral("&Find Next"), this), "btnext");
    // Enter in the text fields presses Find Next.
    btnext->setDefault(true);
    btreplace = named(new QPushButton(QStringLiteral("&Replace"), this), "btreplace");
    btreplaceall = named(new QPushButton(QStringLiteral("Replace &All"), this), "btreplaceall");
    auto* close = named(new QPushButton(QStringLiteral("Close"), this), "btclose");
    for (QPushButton* button : {btnext, btreplace, btreplaceall, close})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The direction is read at the moment of the click, from the Up and Down buttons.
    connect(btnext, &QPushButton::clicked, this, [this] { emit findNextRequested(downwards()); });
    connect(btreplace, &QPushButton::clicked, this, &Tfmfind::replaceRequested);
    connect(btreplaceall, &QPushButton::clicked, this, &Tfmfind::replaceAllRequested);
    // Reject only hides the dialog; it stays in place for the next showFor.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // In the dialog F3 finds the next match and Shift+F3 the one before, whatever the direction.
    auto* nextKey = new QAction(this);
    nextKey->setShortcut(Qt::Key_F3);
    connect(nextKey, &QAction::triggered, this, [this] { emit findNextRequested(true); });
    auto* previousKey = new QAction(this);
    previousKey->setShortcut(Qt::SHIFT | Qt::Key_F3);
    connect(previousKey, &QAction::triggered, this, [this] { emit findNextRequested(false); });
    // Added to the dialog itself, so the keys work while focus is anywhere inside it.
    addAction(nextKey);
    addAction(previousKey);
}

void Tfmfind::showFor(bool replacing)
{
    m_replacing = replacing;
    setWindowTitle(replacing ? MessageText("fmfind.replacetitle", "Replace") : MessageText("fmfind.title", "Find"));
    // The replace text, its buttons and the selection option exist in both layouts and are only
    // shown or hidden.
    for (QWidget* w : {static_cast<QWidget*>(lareplace), static_cast<QWidget*>(edreplace),
                       static_cast<QWidget*>(btreplace), static_cast<QWidget*>(btreplaceall),
                       static_cast<QWidget*>(ckselection)})
        w->setVisible(replacing);
    // Each showing starts with empty texts and no note; the check boxes keep their state from the
    // time before.
    edfind->clear();
    edreplace->clear();
    lanote->clear();
    rbdown->setChecked(true);
    // Resizes to the widgets now visible, since the replace layout is taller than the find one.
    adjustSize();
    show();
    // Raise and activate bring forward a dialog that was already open behind other windows.
    raise();
    activateWindow();
    edfind->setFocus();
}

SkySearchOptions Tfmfind::options() const
{
    SkySearchOptions o;
    o.text = edfind->text();
    o.matchCase = ckcase->isChecked();
    o.wholeWord = ckword->isChecked();
    o.regex = ckregex->isChecked();
    return o;
}

QString Tfmfind::replacement() const
{
    return edreplace->text();
}

bool Tfmfind::downwards() const
{
    // Read as not Up, so a state with neither button checked counts as downwards.
    return !rbup->isChecked();
}

bool Tfmfind::wrapAround() const
{
    return ckwrap->isChecked();
}

bool Tfmfind::inSelectionOnly() const
{
    // The selection box counts only in the replace layout, even if it stayed checked from an
    // earlier replace.
    return m_replacing && ckselection->isChecked();
}

void Tfmfind::setNote(const QString& text)
{
    lanote->setText(text);
}

void Tfmfind::showEvent(QShowEvent* event)
{
    // Runs on every show, before the base class handles the event.
    TranslateForm(this);
    QDialog::showEvent(event);
}
