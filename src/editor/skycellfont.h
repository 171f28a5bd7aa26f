#pragma once
// The editor's font as a grid of fixed cells: it measures the cell once and draws characters at
// given cells by glyph index, so painting never measures text. Characters the font lacks are
// drawn one by one through Qt's font fallback, still in their cells.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRgb>
#include <QRawFont>
#include <array>
#include <vector>

class QPainter;
class QColor;

class SkyCellFont {
public:
    explicit SkyCellFont(const QFont& font = QFont());

    void SetFont(const QFont& font);
    const QFont& Font() const { return m_font; }
    int CellWidth() const { return m_cellWidth; }
    int LineHeight() const { return m_lineHeight; }
    int Ascent() const { return m_ascent; }

    // One character to draw: its code point, the left edge of its first cell and its baseline.
    struct Glyph {
        char32_t code;
        int x;
        int y;
    };
    // Draws the characters in one style (SkyFontStyle bits) and colour, as one glyph run.
    void Draw(QPainter& painter, const std::vector<Glyph>& glyphs, quint8 style, const QColor& color);

    // Draws the characters into an RGB32 picture by blending cached coverage masks, which costs
    // far less per character than a glyph run through the paint engine. Only pixels inside
    // `clip` change.
    void Composite(QImage& target, const std::vector<Glyph>& glyphs, quint8 style, QRgb color, const QRect& clip);

    // What a character is drawn as: control characters as their control pictures, lone
    // surrogates as the replacement character.
    static char32_t Shown(char32_t code);

private:
    struct Face {
        QRawFont raw;
        QFont font;
        std::array<quint32, 128> ascii{};
        QHash<char32_t, quint32> others;
    };
    // A character's coverage, drawn once by Qt (with its font fallback) and kept; its left edge
    // stands `Pad` pixels left of the character's cell, its top at the row's top.
    struct Mask {
        QImage coverage;
        QRect ink; // the part of `coverage` that is not blank; empty for a blank character
    };
    const Mask& mask(char32_t code, quint8 style);
    int pad() const { return m_cellWidth; }

    Face& face(quint8 style);
    quint32 glyphOf(Face& face, char32_t code);

    QFont m_font;
    int m_cellWidth = 8;
    int m_lineHeight = 16;
    int m_ascent = 12;
    std::array<Face, 4> m_faces; // regular, bold, italic, bold italic
    std::array<bool, 4> m_ready{};
    std::array<std::vector<Mask>, 16> m_asciiMasks;
    QHash<quint64, Mask> m_masks;
    std::vector<quint32> m_indexes;
    std::vector<QPointF> m_positions;
};
