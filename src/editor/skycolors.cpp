/*
 * Converts SkyColor integers into QColor and derives the margin colour. A value whose top byte is
 * 0xFF is a system colour: its low byte picks a palette role, so such colours follow the widget's
 * palette. Any other value is BGR, with red in the low byte.
 */
#include "editor/skycolors.h"

namespace SkyColors {

QColor toQColor(SkyColor color, const QPalette& palette)
{
    const quint32 value = quint32(color);
    if ((value & 0xFF000000u) == 0xFF000000u) {
        switch (value & 0xFFu) {
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::Text);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: return palette.color(QPalette::Button);
        case 16: return palette.color(QPalette::Dark);
        case 17: return palette.color(QPalette::PlaceholderText);
        case 18: return palette.color(QPalette::ButtonText);
        case 20: return palette.color(QPalette::Light);
        case 21: return palette.color(QPalette::Shadow);
        case 22: return palette.color(QPalette::Midlight);
        case 23: return palette.color(QPalette::ToolTipText);
        case 24: return palette.color(QPalette::ToolTipBase);
        // A system index not listed above takes the palette's Window colour.
        default: return palette.color(QPalette::Window);
        }
    }
    if (color == SkyColorNone)
        return QColor(Qt::transparent);
    // For example, 0x00563412 gives red 0x12, green 0x34 and blue 0x56.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Each component is cut to 8 bits, so fromRgb(0x12, 0x34, 0x56) gives 0x563412.
SkyColor fromRgb(int r, int g, int b) { return SkyColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }

SkyColor marginColor(SkyColor background)
{
    const quint32 value = quint32(background);
    if (background == SkyColorNone)
        return SkyColor(~value & 0x7FFFFFFFu);
    // A value with its top bit set loses that bit before the XOR, so toQColor never reads the
    // result as a system colour.
    if (value & 0x80000000u)
        return SkyColor((value & 0x7FFFFFFFu) ^ 0x7C7C7Cu);
    return SkyColor(value ^ 0xCCCCCCu);
}

} // namespace SkyColors
