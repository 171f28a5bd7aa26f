#pragma once
// The editor's font as a grid of fixed cells: it measures the cell once and draws characters at
// given cells by glyph index, so painting never measures text. Characters the font lacks are
// drawn one by one through Qt's font fallback, still in their cells.
#include <QFont>
#include <QHash>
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

    // One character to draw: its code point and its first cell in pixels from the origin.
    struct Glyph {
        char32_t code;
        int x;
    };
    // Draws the characters with their baseline at `baseline`, in the style (SkyFontStyle bits).
    void Draw(QPainter& painter, const std::vector<Glyph>& glyphs, int baseline, quint8 style, const QColor& color);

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
    Face& face(quint8 style);
    quint32 glyphOf(Face& face, char32_t code);

    QFont m_font;
    int m_cellWidth = 8;
    int m_lineHeight = 16;
    int m_ascent = 12;
    std::array<Face, 4> m_faces; // regular, bold, italic, bold italic
    std::array<bool, 4> m_ready{};
    std::vector<quint32> m_indexes;
    std::vector<QPointF> m_positions;
};
