#pragma once
// Turns the system's colour integers (BGR, or a system colour index with the high byte 0xFF) into
// the colours the editor paints with. System colours follow the widget's palette.
#include "editor/skysyntaxattr.h"

#include <QColor>
#include <QPalette>

// More system colours the editor's properties default to.
inline constexpr SkyColor SkyColorHighlight = SkyColor(0xFF00000D);
inline constexpr SkyColor SkyColorHighlightText = SkyColor(0xFF00000E);
inline constexpr SkyColor SkyColorBtnFace = SkyColor(0xFF00000F);
inline constexpr SkyColor SkyColorBtnShadow = SkyColor(0xFF000010);
inline constexpr SkyColor SkyColorBtnHighlight = SkyColor(0xFF000014);

namespace SkyColors {

QColor toQColor(SkyColor color, const QPalette& palette);
// A plain colour as the system's BGR integer.
SkyColor fromRgb(int r, int g, int b);
// The right margin's colour, which stands out against any background.
SkyColor marginColor(SkyColor background);

} // namespace SkyColors
