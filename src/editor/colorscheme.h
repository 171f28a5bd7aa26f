#pragma once
// The user's colour and font scheme for every SQL editor and result grid: the editor's token colours,
// its background and current-line band, the grid's colours, and the two fonts. Colours are the system's
// colour integers (blue-green-red order; negative values name system colours). One scheme exists per run;
// it is read from the settings at start-up, changed in the "Color and Fonts" window and written back.
//
//     ColorScheme scheme;
//     if (!LoadScheme(settingsDocument, scheme, defaults)) ResetScheme(scheme, defaults);
//     ApplyEditorColorScheme(parser, scheme.editor);   // the parser's token colours
//     StoreScheme(settingsDocument, scheme);           // after the user pressed OK
#include "base/ttools01.h"
#include "editor/skysyntaxattr.h"

#include <QString>

class TCustomSkyParser;

struct EditorColorScheme {
    SkyColor keyword = 0xFF0000;      // blue
    SkyColor normal = 0;              // black
    SkyColor number = 0x800080;       // purple
    SkyColor punctuation = 0x80;      // maroon
    SkyColor string = 0xFF;           // red
    SkyColor background = SkyColorWindow;
    SkyColor currentLine = -1;        // -1: no current-line band; -2: band on, no colour chosen
    SkyColor comment = 0x8000;        // green

    bool operator==(const EditorColorScheme&) const = default;
};

// System colours the grid's defaults name.
inline constexpr SkyColor SkyColorBtnText = SkyColor(0xFF000012);

struct GridColorScheme {
    SkyColor font = SkyColorBtnText;
    SkyColor background = SkyColorWindow;
    SkyColor selected = 0xFF;         // red: a selected cell outside a multi-row selection
    SkyColor oddColumn = SkyColorWindow;   // the 1st, 3rd, ... column
    SkyColor evenColumn = 0x80FF80;   // light green: the 2nd, 4th, ... column

    bool operator==(const GridColorScheme&) const = default;
};

// The font names a scheme falls back to: a fixed-pitch font for the editor, the window's for the grid.
struct SchemeFonts {
    QString editor;
    QString grid;
};

struct ColorScheme {
    static constexpr int DefaultFontSize = 10;
    static constexpr int MaxFontSize = 200;

    EditorColorScheme editor;
    GridColorScheme grid;
    // Two stored entries nobody uses; read and kept, written as 0.
    SkyColor reserved7 = 0xFFFF00;
    SkyColor reserved8 = 0x8080;
    int editorFontSize = DefaultFontSize;
    QString editorFontName;
    int gridFontSize = DefaultFontSize;
    QString gridFontName;

    bool operator==(const ColorScheme&) const = default;
};

// Every entry and both fonts at their defaults.
void ResetScheme(ColorScheme& scheme, const SchemeFonts& fonts);
// A dark preset: light text on a near-black editor and grid, the fonts as given.
ColorScheme DarkScheme(const SchemeFonts& fonts);

// Reads Var/color and Var/fontinf. False when "color" is missing, has fewer than 14 fields or a field
// that is no number (logged as "usrinit_color:All"): the caller then resets the scheme, fonts included.
// A colour that is neither 0..FFFFFF nor a system colour, and a font size outside 1..200, are replaced by
// their defaults (logged); a damaged "fontinf" gives the default fonts.
bool LoadScheme(const KeyDocument& document, ColorScheme& scheme, const SchemeFonts& fonts);
// Writes Var/color (fifteen signed integers, entries 7 and 8 as 0) and Var/fontinf (sizes, then names,
// a name holding "," or a quote quoted).
void StoreScheme(KeyDocument& document, const ColorScheme& scheme);
// The stored texts themselves.
QString SchemeColorText(const ColorScheme& scheme);
QString SchemeFontText(const ColorScheme& scheme);

// Whether a stored colour can be painted: 0..FFFFFF or one of the system colours.
bool IsSchemeColor(SkyColor color);
// The colour of the current-line band, or SkyColorNone when the band is off: the chosen colour, or for
// -2 (band on, no colour chosen) a colour that stands out a little from `background`.
SkyColor CurrentLineBand(const EditorColorScheme& scheme);

// Gives the parser's token kinds the scheme's text colours and every token kind the background.
// Token kinds the scheme does not name keep their text colours.
void ApplyEditorColorScheme(TCustomSkyParser& parser, const EditorColorScheme& scheme);
