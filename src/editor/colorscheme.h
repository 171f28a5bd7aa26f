#pragma once
// The colours every SQL editor and its parser take from the user's colour scheme: which token
// kinds get which colour, and the current-line band. Colours are the system's colour integers
// (blue-green-red order; negative values name system colours). The scheme window and its stored
// form build on this; until a user changes it, the defaults below apply.
#include "editor/skysyntaxattr.h"

class TCustomSkyParser;

struct EditorColorScheme {
    SkyColor keyword = 0xFF0000;      // blue
    SkyColor normal = 0;              // black
    SkyColor number = 0x800080;       // purple
    SkyColor punctuation = 0x80;      // maroon
    SkyColor string = 0xFF;           // red
    SkyColor background = SkyColorWindow;
    SkyColor currentLine = -1;        // -1: no current-line band; -2: band in its own default colour
    SkyColor comment = 0x8000;        // green
};

// Gives the parser's token kinds the scheme's text colours and the background behind every one.
// Attributes the scheme does not name keep their colours.
void ApplyEditorColorScheme(TCustomSkyParser& parser, const EditorColorScheme& scheme);
