#include "editor/skycellfont.h"

#include "editor/skycolumns.h"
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
    for (auto& masks : m_asciiMasks)
        masks.clear();
    m_masks.clear();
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

void SkyCellFont::Draw(QPainter& painter, const std::vector<Glyph>& glyphs, quint8 style, const QColor& color)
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
            m_positions.emplace_back(g.x, g.y);
        } else {
            // The fallback font may be wider than the cell; it is still placed at the cell.
            painter.setFont(f.font);
            painter.drawText(QPointF(g.x, g.y), QString::fromUcs4(&code, 1));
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

const SkyCellFont::Mask& SkyCellFont::mask(char32_t code, quint8 style)
{
    style &= 15;
    Mask* m = nullptr;
    if (code < 128) {
        std::vector<Mask>& masks = m_asciiMasks[style];
        if (masks.empty())
            masks.resize(128);
        m = &masks[code];
        if (!m->coverage.isNull())
            return *m;
    } else {
        const quint64 key = (quint64(style) << 32) | code;
        auto found = m_masks.find(key);
        if (found != m_masks.end())
            return *found;
        m = &m_masks[key];
    }
    const char32_t shown = Shown(code);
    const int width = SkyColumns::charWidth(shown) * m_cellWidth + 2 * pad();
    m->coverage = QImage(width, m_lineHeight, QImage::Format_Alpha8);
    m->coverage.fill(0);
    {
        QPainter painter(&m->coverage);
        QFont font = m_font;
        font.setBold(style & SkyStyleBold);
        font.setItalic(style & SkyStyleItalic);
        font.setUnderline(style & SkyStyleUnderline);
        font.setStrikeOut(style & SkyStyleStrikeOut);
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(QPointF(pad(), m_ascent), QString::fromUcs4(&shown, 1));
    }
    m->empty = true;
    for (int y = 0; y < m->coverage.height() && m->empty; ++y) {
        const uchar* line = m->coverage.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (line[x]) {
                m->empty = false;
                break;
            }
    }
    return *m;
}

void SkyCellFont::Composite(QImage& target, const std::vector<Glyph>& glyphs, quint8 style, QRgb color,
                            const QRect& clip)
{
    const QRect area = clip & target.rect();
    const uint red = qRed(color), green = qGreen(color), blue = qBlue(color);
    for (const Glyph& g : glyphs) {
        const Mask& m = mask(g.code, style);
        if (m.empty)
            continue;
        const int left = g.x - pad();
        const int top = g.y - m_ascent;
        const QRect box = QRect(left, top, m.coverage.width(), m.coverage.height()) & area;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const uchar* a = m.coverage.constScanLine(y - top) + (box.left() - left);
            QRgb* d = reinterpret_cast<QRgb*>(target.scanLine(y)) + box.left();
            for (int x = 0; x < box.width(); ++x) {
                const uint alpha = a[x];
                if (alpha == 0)
                    continue;
                const QRgb under = d[x];
                const uint inverse = 255 - alpha;
                d[x] = qRgb(int((red * alpha + uint(qRed(under)) * inverse) / 255),
                            int((green * alpha + uint(qGreen(under)) * inverse) / 255),
                            int((blue * alpha + uint(qBlue(under)) * inverse) / 255));
            }
        }
    }
}
