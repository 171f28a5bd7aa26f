/*
 * Edits a colour scheme in a dialog: the editor and grid colour entries, the current-line
 * highlight switch, and the editor and grid fonts. The constructor builds the rows and then calls
 * show, which copies the scheme into m_values, the swatches and the font buttons. The "..." and
 * font buttons change only this working copy, through pickColor and pickFont. shownScheme turns
 * the working copy back into a ColorScheme. Every button ends in finish, and only Cancel stores
 * nothing. IsFixedPitch and DefaultSchemeFonts choose the fonts that the Default and Dark schemes
 * are built on.
 */
#include "app/tfmcolor.h"

#include "app/translateform.h"
#include "editor/skycolors.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sample on the font buttons: Latin, digits and wide characters, which the editor gives two cells.
const QString kFontSample = QStringLiteral("AaBbYyZz 0123 中文");

} // namespace

// 'i' against 'W' and '.' against 'm' pair narrow glyphs with wide ones, so a proportional font
// fails at least one pair.
bool IsFixedPitch(const QFont& font)
{
    // Font files do not always say that they are fixed-pitch; their glyphs' widths do.
    const QFontMetrics metrics(font);
    return QFontInfo(font).fixedPitch()
        || (metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'))
            && metrics.horizontalAdvance(QLatin1Char('.')) == metrics.horizontalAdvance(QLatin1Char('m')));
}

// The editor family is the system fixed font when it passes IsFixedPitch, otherwise a named CJK
// monospace family; the grid family is the window font's.
SchemeFonts DefaultSchemeFonts(const QFont& windowFont)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QString editor = IsFixedPitch(fixed) ? QFontInfo(fixed).family() : QStringLiteral("Noto Sans Mono CJK SC");
    return {editor, windowFont.family()};
}

Tfmcolor::Tfmcolor(ColorScheme& scheme, KeyDocument& settings, const SchemeFonts& defaults,
                   std::function<void()> applied, QWidget* parent)
    : QDialog(parent)
    , m_scheme(scheme)
    , m_settings(settings)
    , m_defaults(defaults)
    , m_applied(std::move(applied))
{
    setObjectName(QStringLiteral("fmcolor"));
    setWindowTitle(QStringLiteral("Color and Fonts"));
    // Both pickers return nullopt when the user cancels, which chooseColor and chooseFont treat as
    // no change.
    pickColor = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, this);
        return chosen.isValid() ? std::optional(chosen) : std::nullopt;
    };
    pickFont = [this](const QFont& initial) -> std::optional<QFont> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, this);
        return ok ? std::optional(chosen) : std::nullopt;
    };

    // A colour row is a caption, a 48×18 swatch kept in m_swatches under its entry, and a "..."
    // button; object names carry the entry's number, e.g. shcolor3 and btcolor3 for entry 3.
    auto addRow = [this](QGridLayout* grid, int row, const char* label, const QString& caption, Entry entry) {
        auto* text = new QLabel(caption, this);
        text->setObjectName(QLatin1String(label));
        grid->addWidget(text, row, 0);
        auto* swatch = new QFrame(this);
        swatch->setObjectName(QStringLiteral("shcolor%1").arg(int(entry)));
        swatch->setFrameShape(QFrame::Box);
        swatch->setFixedSize(48, 18);
        swatch->setAutoFillBackground(true);
        m_swatches[entry] = swatch;
        grid->addWidget(swatch, row, 1);
        auto* change = new QToolButton(this);
        change->setObjectName(QStringLiteral("btcolor%1").arg(int(entry)));
        change->setText(QStringLiteral("..."));
        change->setToolTip(QStringLiteral("Change"));
        connect(change, &QToolButton::clicked, this, [this, entry] { chooseColor(entry); });
        grid->addWidget(change, row, 2);
    };

    auto* editorBox = new QGroupBox(QStringLiteral("Editor Color"), this);
    editorBox->setObjectName(QStringLiteral("GroupBox1"));
    auto* editorGrid = new QGridLayout(editorBox);
    addRow(editorGrid, 0, "Label1", QStringLiteral("SQL Key Words Color:"), Keyword);
    addRow(editorGrid, 1, "Label2", QStringLiteral("Normal Words Color:"), Normal);
    addRow(editorGrid, 2, "Label8", QStringLiteral("Punctuation Color:"), Punctuation);
    addRow(editorGrid, 3, "Label9", QStringLiteral("Number Color:"), Number);
    addRow(editorGrid, 4, "Label10", QStringLiteral("String Color:"), String);
    addRow(editorGrid, 5, "Label11", QStringLiteral("BackGroud Color:"), Background);
    addRow(editorGrid, 6, "Label14", QStringLiteral("Remark Color:"), Comment);
    // This row's label is empty: the checkbox added to the same cell of column 0 serves as its
    // caption.
    addRow(editorGrid, 7, "Label15", QString(), CurrentLine);
    ckcurl = new QCheckBox(QStringLiteral("High Light the Current Line"), this);
    ckcurl->setObjectName(QStringLiteral("ckcurl"));
    editorGrid->addWidget(ckcurl, 7, 0);

    auto* gridBox = new QGroupBox(QStringLiteral("Grid Color"), this);
    gridBox->setObjectName(QStringLiteral("GroupBox2"));
    auto* gridGrid = new QGridLayout(gridBox);
    addRow(gridGrid, 0, "Label3", QStringLiteral("Grid Font Color:"), GridFont);
    addRow(gridGrid, 1, "Label4", QStringLiteral("Grid BackGroud Color:"), GridBackground);
    addRow(gridGrid, 2, "Label5", QStringLiteral("Grid Selected Color:"), GridSelected);
    addRow(gridGrid, 3, "Label6", QStringLiteral("Grid odd Column Color:"), GridOdd);
    addRow(gridGrid, 4, "Label7", QStringLiteral("Grid even Column Color:"), GridEven);
    gridGrid->setRowStretch(5, 1);

    auto* fontBox = new QGroupBox(QStringLiteral("Font"), this);
    fontBox->setObjectName(QStringLiteral("GroupBox3"));
    auto* fontGrid = new QGridLayout(fontBox);
    auto addFont = [this, fontGrid](int row, const char* label, const QString& caption, const char* name) {
        auto* text = new QLabel(caption, this);
        text->setObjectName(QLatin1String(label));
        fontGrid->addWidget(text, row, 0);
        auto* button = new QPushButton(kFontSample, this);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, [this, button] { chooseFont(button); });
        fontGrid->addWidget(button, row, 1);
        // Column 1 stretches, so the sample buttons take the width the labels leave.
        fontGrid->setColumnStretch(1, 1);
        return button;
    };
    btedfont = addFont(0, "Label16", QStringLiteral("Editor Font:"), "btedfont");
    btgdfont = addFont(1, "Label17", QStringLiteral("Grid Font:"), "btgdfont");

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btdefault = button("btdefault", QStringLiteral("&Default"));
    btdark = button("btdark", QStringLiteral("D&ark"));
    btok = button("btok", QStringLiteral("&OK"));
    btcancel = button("btcancel", QStringLiteral("&Cancel"));
    btok->setDefault(true);
    // Default does not wait for OK: a fresh scheme reset to the default fonts goes straight to
    // finish, which stores it and closes the dialog.
    connect(btdefault, &QPushButton::clicked, this, [this] {
        ColorScheme reset;
        ResetScheme(reset, m_defaults);
        finish(reset);
    });
    // Dark also stores and closes at once, with DarkScheme built on the same default fonts.
    connect(btdark, &QPushButton::clicked, this, [this] { finish(DarkScheme(m_defaults)); });
    connect(btok, &QPushButton::clicked, this, [this] { finish(shownScheme()); });
    connect(btcancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });

    auto* columns = new QHBoxLayout;
    columns->addWidget(editorBox);
    auto* right = new QVBoxLayout;
    right->addWidget(gridBox);
    right->addWidget(fontBox);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btdefault);
    buttons->addWidget(btdark);
    buttons->addStretch();
    buttons->addWidget(btok);
    buttons->addWidget(btcancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Fills every swatch, the highlight checkbox and both font buttons from the scheme passed in.
    show(m_scheme);
    TranslateForm(this);
}

void Tfmcolor::setButtonFont(QPushButton* button, const QFont& font)
{
    button->setFont(font);
    // The tooltip reads family and point size, e.g. "Sans, 10"; a font set in pixels has pointSize
    // -1 and shows that.
    button->setToolTip(font.family() + QStringLiteral(", ") + QString::number(font.pointSize()));
}

void Tfmcolor::show(const ColorScheme& s)
{
    // The order here must follow the Entry enumeration, since m_values and m_swatches are indexed
    // by it while shownScheme reads them back by name.
    const SkyColor values[EntryCount] = {s.editor.keyword,   s.editor.normal,  s.editor.punctuation, s.editor.number,
                                         s.editor.string,    s.editor.background, s.editor.comment,
                                         s.editor.currentLine, s.grid.font,    s.grid.background,    s.grid.selected,
                                         s.grid.oddColumn,   s.grid.evenColumn};
    for (int i = 0; i < EntryCount; ++i) {
        m_values[i] = values[i];
        paintSwatch(Entry(i));
    }
    // A currentLine of -1 means the highlight is off; any other value ticks the box.
    ckcurl->setChecked(s.editor.currentLine != -1);
    setButtonFont(btedfont, QFont(s.editorFontName, s.editorFontSize));
    setButtonFont(btgdfont, QFont(s.gridFontName, s.gridFontSize));
}

void Tfmcolor::paintSwatch(Entry entry)
{
    QFrame* swatch = m_swatches[entry];
    QPalette p = swatch->palette();
    SkyColor value = m_values[entry];
    // The band's "no colour" states show the colour it is drawn in.
    if (entry == CurrentLine && value < 0 && value >= -2) {
        EditorColorScheme band;
        band.background = m_values[Background];
        band.currentLine = -2;
        value = CurrentLineBand(band);
    }
    // The colour is resolved against the application palette before it is painted.
    p.setColor(QPalette::Window, SkyColors::toQColor(value, QApplication::palette()));
    swatch->setPalette(p);
}

void Tfmcolor::chooseColor(Entry entry)
{
    // The picker opens at the swatch's painted colour, so a band with no colour of its own starts
    // from its derived colour.
    const std::optional<QColor> chosen = pickColor(m_swatches[entry]->palette().color(QPalette::Window));
    if (chosen) {
        m_values[entry] = SkyColors::fromRgb(chosen->red(), chosen->green(), chosen->blue());
        paintSwatch(entry);
    }
    // Whenever the band value is not -1, the box is ticked, whatever entry was just edited and
    // even after a cancelled picker; unticking is left to the user.
    if (m_values[CurrentLine] != -1)
        ckcurl->setChecked(true);
}

void Tfmcolor::chooseFont(QPushButton* button)
{
    // A cancelled font dialog leaves the button's font, and with it the scheme, unchanged.
    if (const std::optional<QFont> chosen = pickFont(button->font()))
        setButtonFont(button, *chosen);
}

ColorScheme Tfmcolor::shownScheme() const
{
    // Starting from the stored scheme keeps every field the dialog does not show.
    ColorScheme s = m_scheme;
    s.editor.keyword = m_values[Keyword];
    s.editor.normal = m_values[Normal];
    s.editor.punctuation = m_values[Punctuation];
    s.editor.number = m_values[Number];
    s.editor.string = m_values[String];
    s.editor.background = m_values[Background];
    s.editor.comment = m_values[Comment];
    const SkyColor band = m_values[CurrentLine];
    // Unticked gives -1 (off); ticked with no band colour (-1) gives -2, the derived band, so a
    // ticked box is never saved as off; otherwise the picked colour is kept.
    s.editor.currentLine = !ckcurl->isChecked() ? -1 : (band == -1 ? -2 : band);
    s.grid.font = m_values[GridFont];
    s.grid.background = m_values[GridBackground];
    s.grid.selected = m_values[GridSelected];
    s.grid.oddColumn = m_values[GridOdd];
    s.grid.evenColumn = m_values[GridEven];
    // The two reserved fields are always written as zero.
    s.reserved7 = 0;
    s.reserved8 = 0;
    const QFont editor = btedfont->font();
    const QFont grid = btgdfont->font();
    s.editorFontName = editor.family();
    // A font without a point size (pointSize() ≤ 0, as for pixel-sized fonts) is stored with
    // ColorScheme::DefaultFontSize instead.
    s.editorFontSize = editor.pointSize() > 0 ? editor.pointSize() : ColorScheme::DefaultFontSize;
    s.gridFontName = grid.family();
    s.gridFontSize = grid.pointSize() > 0 ? grid.pointSize() : ColorScheme::DefaultFontSize;
    return s;
}

// Every button ends here: a chosen scheme is kept and stored; in any case the worksheets apply the
// scheme again and the stamp is renewed.
void Tfmcolor::finish(const std::optional<ColorScheme>& chosen)
{
    if (chosen) {
        m_scheme = *chosen;
        StoreScheme(m_settings, m_scheme);
    }
    // The callback runs before accept or reject, so the dialog is still open while it runs.
    if (m_applied)
        m_applied();
    if (chosen)
        accept();
    else
        reject();
}
