#include "editor/skycellfont.h"

#include "editor/skysyntaxattr.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <cmath>

SkyCellFont::SkyCellFont(const QFont& font) { SetFont(font); }

void SkyCellFont::SetFont(const QFont& font)
{
    m_font = font;
    m_font.setFixedPitch(true);
    m_font.setKerning(false);
    m_ready.fill(false);
    const QFontMetrics metrics(m_font);
    // The width of a digit is the narrow cell of a fixed-pitch font; wide characters take two.
    m_cellWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    m_ascent = metrics.ascent();
    m_lineHeight = std::max(1, metrics.height() + std::max(0, metrics.leading()));
}

SkyCellFont::Face& SkyCellFont::face(quint8 style)
{
    const int i = ((style & SkyStyleBold) ? 1 : 0) + ((style & SkyStyleItalic) ? 2 : 0);
    Face& f = m_faces[size_t(i)];
    if (!m_ready[size_t(i)]) {
        f.font = m_font;
        f.font.setBold(style & SkyStyleBold);
        f.font.setItalic(style & SkyStyleItalic);
        f.raw = QRawFont::fromFont(f.font);
        f.others.clear();
        for (char16_t c = 0; c < 128; ++c) {
            const QChar ch(char16_t(Shown(c) < 0x10000 ? Shown(c) : 0xFFFD));
            quint32 index = 0;
            int count = 1;
            f.ascii[c] = f.raw.isValid() && f.raw.glyphIndexesForChars(&ch, 1, &index, &count) ? index : 0;
        }
        m_ready[size_t(i)] = true;
    }
    return f;
}

char32_t SkyCellFont::Shown(char32_t code)
{
    if (code < 32)
        return 0x2400 + code;
    if (code == 127)
        return 0x2421;
    if (code >= 0xD800 && code < 0xE000)
        return 0xFFFD;
    return code;
}

quint32 SkyCellFont::glyphOf(Face& f, char32_t code)
{
    if (code < 128)
        return f.ascii[code];
    const auto found = f.others.constFind(code);
    if (found != f.others.constEnd())
        return *found;
    quint32 index = 0;
    if (f.raw.isValid()) {
        const QString text = QString::fromUcs4(&code, 1);
        const QList<quint32> indexes = f.raw.glyphIndexesForString(text);
        if (indexes.size() == 1)
            index = indexes.front();
    }
    f.others.insert(code, index);
    return index;
}

void SkyCellFont::Draw(QPainter& painter, const std::vector<Glyph>& glyphs, int baseline, quint8 style,
                       const QColor& color)
{
    if (glyphs.empty())
        return;
    Face& f = face(style);
    m_indexes.clear();
    m_positions.clear();
    painter.setPen(color);
    for (const Glyph& g : glyphs) {
        const char32_t code = Shown(g.code);
        const quint32 index = glyphOf(f, code);
        if (index != 0) {
            m_indexes.push_back(index);
            m_positions.emplace_back(g.x, baseline);
        } else {
            // The fallback font may be wider than the cell; it is still placed at the cell.
            painter.setFont(f.font);
            painter.drawText(QPointF(g.x, baseline), QString::fromUcs4(&code, 1));
        }
    }
    if (m_indexes.empty())
        return;
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(QList<quint32>(m_indexes.begin(), m_indexes.end()));
    run.setPositions(QList<QPointF>(m_positions.begin(), m_positions.end()));
    run.setUnderline(style & SkyStyleUnderline);
    run.setStrikeOut(style & SkyStyleStrikeOut);
    painter.drawGlyphRun(QPointF(0, 0), run);
}
