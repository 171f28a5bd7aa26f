/*
 * Reads, checks, writes and applies the user's colour and font scheme. LoadScheme fills a
 * ColorScheme from the "Var" section: readFonts takes "fontinf", then the "color" list is walked
 * in storedEntries order. StoreScheme writes the same two keys from SchemeColorText and
 * SchemeFontText. CurrentLineBand and ApplyEditorColorScheme turn the editor part into what the
 * painting code and the parser use. Bad input is logged under window "fmmain" and replaced by
 * defaults, except a non-numeric colour, which makes LoadScheme return false.
 */
#include "editor/colorscheme.h"

#include "base/tsqld01.h"
#include "editor/skyparser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace {

const QString kSection = QStringLiteral("Var");
const QString kWindow = QStringLiteral("fmmain");

// The fifteen stored entries in their stored order: 1-6, 7-8, 9-13, then 14 (current line), 15 (comment).
std::array<SkyColor*, 15> storedEntries(ColorScheme& s)
{
    // Both the reader and the writer index this array, so the order of the entries is the stored
    // format.
    return {&s.editor.keyword,    &s.editor.normal,      &s.editor.number,   &s.editor.punctuation,
            &s.editor.string,     &s.editor.background,  &s.reserved7,       &s.reserved8,
            &s.grid.font,         &s.grid.background,    &s.grid.selected,   &s.grid.oddColumn,
            &s.grid.evenColumn,   &s.editor.currentLine, &s.editor.comment};
}

// The highest index the painting code maps to a palette role; any other system colour is unknown.
constexpr quint32 kLastSystemColor = 30;

bool validSize(int size)
{
    // A size of 0, a negative size or anything above 200 fails, for example 0 or 250.
    return size > 0 && size <= ColorScheme::MaxFontSize;
}

QString quotedName(const QString& name)
{
    // A name is wrapped in quotes only when it holds a comma or a quote, so that the comma-split
    // reader keeps it whole. For example a,b becomes "a,b" and x"y becomes "x""y".
    if (!name.contains(u',') && !name.contains(u'"'))
        return name;
    return u'"' + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

void readFonts(const KeyDocument& document, ColorScheme& scheme, const SchemeFonts& fonts)
{
    // Built from ResetScheme so the fallback fonts are the caller's SchemeFonts and not empty
    // names.
    const ColorScheme defaults = [&] {
        ColorScheme s;
        ResetScheme(s, fonts);
        return s;
    }();
    auto useDefaults = [&] {
        scheme.editorFontSize = defaults.editorFontSize;
        scheme.gridFontSize = defaults.gridFontSize;
        scheme.editorFontName = defaults.editorFontName;
        scheme.gridFontName = defaults.gridFontName;
    };
    QStringList fields;
    const int count =
        Ttools01::SplitQuotedFields(Ttools01::ReadValue(document, kSection, QStringLiteral("fontinf")),
                                    QStringLiteral(","), true, 15, fields);
    // With fewer than four fields the sizes and names at indexes 1 to 4 cannot all be read, so all
    // four font values fall back together.
    if (count < 4) {
        useDefaults();
        return;
    }
    bool editorOk = false;
    bool gridOk = false;
    const int editorSize = fields.at(1).toInt(&editorOk);
    const int gridSize = fields.at(2).toInt(&gridOk);
    if (!editorOk || !gridOk) {
        // Only one bad field is logged: the grid size when the editor size parsed, else the editor
        // size.
        TSQLD01::AddErrorLog(kWindow, QStringLiteral("usrinit_font:All"),
                             QStringLiteral("'%1' is not a valid integer value").arg(editorOk ? fields.at(2) : fields.at(1)));
        useDefaults();
        return;
    }
    // A hand-edited size the font system cannot draw is not applied.
    for (auto [size, wanted, name] : {std::tuple{&scheme.editorFontSize, editorSize, "editor"},
                                      std::tuple{&scheme.gridFontSize, gridSize, "grid"}}) {
        *size = validSize(wanted) ? wanted : ColorScheme::DefaultFontSize;
        // For example, an editor size of 250 is set to 10 and logged, and a grid size of 12 is
        // kept.
        if (!validSize(wanted))
            TSQLD01::AddErrorLog(kWindow, QStringLiteral("usrinit_font:All"),
                                 QStringLiteral("The %1 font size %2 is out of range (1-%3); %4 is used")
                                     .arg(QLatin1String(name))
                                     .arg(wanted)
                                     .arg(ColorScheme::MaxFontSize)
                                     .arg(ColorScheme::DefaultFontSize));
    }
    // An empty name keeps the default font instead of leaving the editor without a font name.
    scheme.editorFontName = fields.at(3).isEmpty() ? defaults.editorFontName : fields.at(3);
    scheme.gridFontName = fields.at(4).isEmpty() ? defaults.gridFontName : fields.at(4);
}

} // namespace

void ResetScheme(ColorScheme& scheme, const SchemeFonts& fonts)
{
    // Assigning a fresh ColorScheme resets every colour, both reserved entries and both sizes;
    // only the names come from `fonts`.
    scheme = ColorScheme();
    scheme.editorFontName = fonts.editor;
    scheme.gridFontName = fonts.grid;
}

ColorScheme DarkScheme(const SchemeFonts& fonts)
{
    ColorScheme s;
    ResetScheme(s, fonts);
    // Blue-green-red order, as every stored colour.
    s.editor.keyword = 0xD69C56;
    s.editor.normal = 0xD4D4D4;
    s.editor.number = 0xA8CEB5;
    s.editor.punctuation = 0xAADCDC;
    s.editor.string = 0x7891CE;
    s.editor.background = 0x1E1E1E;
    s.editor.currentLine = 0x302C2A;
    s.editor.comment = 0x55996A;
    s.grid.font = 0xD4D4D4;
    s.grid.background = 0x1E1E1E;
    s.grid.selected = 0x784F26;
    s.grid.oddColumn = 0x1E1E1E;
    s.grid.evenColumn = 0x2E2A25;
    return s;
}

bool IsSchemeColor(SkyColor color)
{
    const quint32 value = quint32(color);
    // A top byte of FF marks a system colour; only indexes 0 to 30 pass. For example 0xFF000012
    // passes (index 18), while -1 (0xFFFFFFFF) fails. Any other value must fit in 24 bits.
    if ((value & 0xFF000000u) == 0xFF000000u)
        return (value & 0x00FFFFFFu) <= kLastSystemColor;
    return value <= 0xFFFFFFu;
}

bool LoadScheme(const KeyDocument& document, ColorScheme& scheme, const SchemeFonts& fonts)
{
    // The fonts are read first and kept even when the colour list then fails.
    readFonts(document, scheme, fonts);

    QStringList fields;
    const int count = Ttools01::SplitFields(Ttools01::ReadValue(document, kSection, QStringLiteral("color")),
                                            QStringLiteral(","), true, 20, fields);
    // Field 0 is skipped: entry n is read from field n.
    if (count < 13)
        return false;
    ColorScheme defaults;
    const auto wanted = storedEntries(scheme);
    const auto fallback = storedEntries(defaults);
    for (int i = 0; i < 15; ++i) {
        const QString field = fields.value(i + 1);
        // The comment colour came last; settings written before it existed leave it out.
        if (i == 14 && field.isEmpty()) {
            *wanted[i] = *fallback[i];
            continue;
        }
        bool ok = false;
        const qint64 number = field.toLongLong(&ok);
        // Values outside the 32-bit signed range are refused before the narrowing cast. An early
        // return leaves the entries before this one already overwritten, so the caller resets the
        // whole scheme.
        if (!ok || number < INT32_MIN || number > INT32_MAX) {
            TSQLD01::AddErrorLog(kWindow, QStringLiteral("usrinit_color:All"),
                                 QStringLiteral("'%1' is not a valid integer value").arg(field));
            return false;
        }
        const SkyColor value = SkyColor(number);
        // -1 and -2 are the band's "off" and "on without a colour", not colours.
        const bool bandState = i == 13 && (value == -1 || value == -2);
        if (bandState || IsSchemeColor(value)) {
            *wanted[i] = value;
            continue;
        }
        *wanted[i] = *fallback[i];
        TSQLD01::AddErrorLog(kWindow, QStringLiteral("usrinit_color:All"),
                             QStringLiteral("Colour %1 (entry %2) is no colour; the default is used").arg(field).arg(i + 1));
    }
    return true;
}

QString SchemeColorText(const ColorScheme& scheme)
{
    // Zeroing a copy keeps the caller's reserved values while the stored text always carries 0 for
    // entries 7 and 8.
    ColorScheme copy = scheme;
    copy.reserved7 = 0;
    copy.reserved8 = 0;
    QStringList values;
    for (const SkyColor* entry : storedEntries(copy))
        values.append(QString::number(*entry));
    return values.join(u',');
}

QString SchemeFontText(const ColorScheme& scheme)
{
    // For example, sizes 10 and 12 with names Mono and a,b give 10,12,Mono,"a,b".
    return QString::number(scheme.editorFontSize) + u',' + QString::number(scheme.gridFontSize) + u','
        + quotedName(scheme.editorFontName) + u',' + quotedName(scheme.gridFontName);
}

void StoreScheme(KeyDocument& document, const ColorScheme& scheme)
{
    Ttools01::WriteValue(document, kSection, QStringLiteral("color"), SchemeColorText(scheme));
    Ttools01::WriteValue(document, kSection, QStringLiteral("fontinf"), SchemeFontText(scheme));
}

SkyColor CurrentLineBand(const EditorColorScheme& scheme)
{
    if (scheme.currentLine == -1)
        return SkyColorNone;
    if (scheme.currentLine != -2)
        return scheme.currentLine;
    // No colour chosen: a pale yellow on a light (or system) background, a lifted grey on a dark one.
    const quint32 bg = quint32(scheme.background);
    // Only an RGB background (top byte 0) is measured; a system colour falls through to the light
    // default.
    if ((bg & 0xFF000000u) == 0) {
        // The low byte is red, so the weights 299, 587 and 114 go to red, green and blue, and the
        // scale reaches 255000. For example 0x1E1E1E gives 30000, below the 128000 midpoint.
        const int luminance = int(bg & 0xFF) * 299 + int((bg >> 8) & 0xFF) * 587 + int((bg >> 16) & 0xFF) * 114;
        if (luminance < 128 * 1000) {
            // Each channel is raised by 0x18 and capped at 0xFF, so 0x1E1E1E becomes 0x363636.
            auto lift = [bg](int shift) { return std::min(0xFFu, ((bg >> shift) & 0xFFu) + 0x18u) << shift; };
            return SkyColor(lift(0) | lift(8) | lift(16));
        }
    }
    return 0xE0FFFF;
}

void ApplyEditorColorScheme(TCustomSkyParser& parser, const EditorColorScheme& scheme)
{
    // Several kinds share the normal text colour, so the scheme's eight editor colours cover
    // thirteen token kinds.
    const std::initializer_list<std::pair<SkyAttrId, SkyColor>> colours = {
        {SkyAttrId::Words1, scheme.keyword},
        {SkyAttrId::NormalText, scheme.normal},
        {SkyAttrId::Char, scheme.normal},
        {SkyAttrId::Words6, scheme.normal},
        {SkyAttrId::Words7, scheme.normal},
        {SkyAttrId::Words8, scheme.normal},
        {SkyAttrId::Int1, scheme.number},
        {SkyAttrId::Int2, scheme.number},
        {SkyAttrId::Int3, scheme.number},
        {SkyAttrId::Int4, scheme.number},
        {SkyAttrId::Delimiters, scheme.punctuation},
        {SkyAttrId::Strings, scheme.string},
        {SkyAttrId::Comments, scheme.comment},
    };
    for (const auto& [id, colour] : colours)
        parser.Attr(id).SetFrgColor(colour);
    // Every kind stands on the editor's background, or a dark scheme would show blanks and links on
    // light patches.
    for (int i = 0; i < SkyAttrCount; ++i)
        parser.Attr(SkyAttrId(i)).SetBkgColor(scheme.background);
}
