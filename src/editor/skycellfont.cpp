/*
 * Paints characters into fixed cells, using glyph indexes and coverage masks cached per style.
 * SetFont drops every cache and measures the cell once. face() builds one of four QRawFont faces
 * the first time a style asks for it and fills that face's ASCII glyph table; glyphOf caches the
 * glyphs of other code points. Draw puts every glyph the raw font has into one QGlyphRun and sends
 * the rest through QPainter::drawText. Composite needs no painter: it blends Alpha8 masks from
 * mask() straight into an RGB32 image.
 */
#include "editor/skycellfont.h"

#include "editor/skycolumns.h"
#include "editor/skysyntaxattr.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <algorithm>
#include <cmath>

SkyCellFont::SkyCellFont(const QFont& font) { SetFont(font); }

// Glyph indexes and masks all depend on the font, so every cache is emptied and each face is
// marked not ready, to be rebuilt when next used.
void SkyCellFont::SetFont(const QFont& font)
{
    m_font = font;
    // Characters are placed at computed cells, not by text layout, so the font is asked for fixed
    // pitch and no kerning.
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
    // Leading is added only when it is positive, and the height is at least 1: height 15 with
    // leading -1 gives 15.
    m_lineHeight = std::max(1, metrics.height() + std::max(0, metrics.leading()));
}

SkyCellFont::Face& SkyCellFont::face(quint8 style)
{
    // Bold adds 1 and italic adds 2, so the index runs 0..3 in the order of m_faces: regular,
    // bold, italic, bold italic.
    const int i = ((style & SkyStyleBold) ? 1 : 0) + ((style & SkyStyleItalic) ? 2 : 0);
    Face& f = m_faces[size_t(i)];
    if (!m_ready[size_t(i)]) {
        f.font = m_font;
        f.font.setBold(style & SkyStyleBold);
        f.font.setItalic(style & SkyStyleItalic);
        f.raw = QRawFont::fromFont(f.font);
        f.others.clear();
        for (char16_t c = 0; c < 128; ++c) {
            // The table holds the glyph of Shown(c), so control codes get their control pictures:
            // code 9 looks up U+2409.
            const QChar ch(char16_t(Shown(c) < 0x10000 ? Shown(c) : 0xFFFD));
            quint32 index = 0;
            int count = 1;
            // Index 0 stands for "no glyph", both when the font lacks the character and when the
            // raw font is invalid; Draw sends such characters through font fallback.
            f.ascii[c] = f.raw.isValid() && f.raw.glyphIndexesForChars(&ch, 1, &index, &count) ? index : 0;
        }
        m_ready[size_t(i)] = true;
    }
    return f;
}

// Code 0 becomes U+2400 and code 31 becomes U+241F. DEL becomes U+2421. A lone surrogate becomes
// U+FFFD. Every other code is returned unchanged.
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
    // Non-ASCII lookups are cached per face, misses included, so each code point asks the raw font
    // at most once.
    const auto found = f.others.constFind(code);
    if (found != f.others.constEnd())
        return *found;
    quint32 index = 0;
    if (f.raw.isValid()) {
        const QString text = QString::fromUcs4(&code, 1);
        const QList<quint32> indexes = f.raw.glyphIndexesForString(text);
        // A code point that maps to no glyph, or to more than one, counts as missing and is stored
        // as 0.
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
    // Member buffers are cleared on each call, so they keep their capacity from call to call.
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
            // drawText places the fallback character's baseline at g.y, the same as the glyph run.
            painter.drawText(QPointF(g.x, g.y), QString::fromUcs4(&code, 1));
        }
    }
    if (m_indexes.empty())
        return;
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(QList<quint32>(m_indexes.begin(), m_indexes.end()));
    run.setPositions(QList<QPointF>(m_positions.begin(), m_positions.end()));
    // Underline and strike-out are set on the run, because the raw font used for drawing does not
    // carry them.
    run.setUnderline(style & SkyStyleUnderline);
    run.setStrikeOut(style & SkyStyleStrikeOut);
    // The positions are already absolute, so the run is drawn from the origin.
    painter.drawGlyphRun(QPointF(0, 0), run);
}

const SkyCellFont::Mask& SkyCellFont::mask(char32_t code, quint8 style)
{
    // Only the four style bits are kept, which gives 16 tables of ASCII masks.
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
        // The style goes in the high 32 bits and the code point in the low bits, so one hash holds
        // every style.
        const quint64 key = (quint64(style) << 32) | code;
        auto found = m_masks.find(key);
        if (found != m_masks.end())
            return *found;
        // operator[] inserts an empty mask, which is filled below; an empty coverage image marks
        // an ASCII slot that has not been drawn yet.
        m = &m_masks[key];
    }
    const char32_t shown = Shown(code);
    // The image is the character's cells plus one pad on each side, so ink that hangs over
    // (italic, wider fallback glyphs) stays inside. A cell of 8 with a wide character gives 2*8 +
    // 16 = 32 pixels.
    const int width = SkyColumns::charWidth(shown) * m_cellWidth + 2 * pad();
    m->coverage = QImage(width, m_lineHeight, QImage::Format_Alpha8);
    // A new QImage is not cleared, and any stray byte would count as coverage.
    m->coverage.fill(0);
    {
        // The painter must end before the pixels are scanned, which is why it sits in its own
        // scope.
        QPainter painter(&m->coverage);
        QFont font = m_font;
        font.setBold(style & SkyStyleBold);
        font.setItalic(style & SkyStyleItalic);
        font.setUnderline(style & SkyStyleUnderline);
        font.setStrikeOut(style & SkyStyleStrikeOut);
        painter.setFont(font);
        // Any opaque pen will do: an Alpha8 image keeps only alpha, so each pixel holds the
        // coverage.
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(QPointF(pad(), m_ascent), QString::fromUcs4(&shown, 1));
    }
    // This finds the bounding box of the non-zero pixels. A blank character leaves right at -1 and
    // gets an empty ink rect, which Composite skips.
    int left = width, right = -1, top = m_lineHeight, bottom = -1;
    for (int y = 0; y < m->coverage.height(); ++y) {
        const uchar* line = m->coverage.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (line[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    m->ink = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    return *m;
}

// The target must have 32-bit pixels, since each row is read as quint32. Alpha in the colour is
// ignored, and each written pixel is opaque.
void SkyCellFont::Composite(QImage& target, const std::vector<Glyph>& glyphs, quint8 style, QRgb color,
                            const QRect& clip)
{
    const QRect area = clip & target.rect();
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    // Red and blue are blended together in one word and green apart from them. A channel times
    // alpha is at most 255*256 = 65280, which fits in 16 bits, so no channel carries into the next
    // one.
    const quint32 colorRB = color & 0xFF00FF;
    const quint32 colorG = color & 0x00FF00;
    for (const Glyph& g : glyphs) {
        const Mask& m = mask(g.code, style);
        if (m.ink.isEmpty())
            continue;
        // The mask's left edge stands pad() pixels left of the cell, and its top is the row's top,
        // which lies one ascent above the baseline.
        const QPoint origin(g.x - pad(), g.y - m_ascent);
        // Only the inked part of the mask that falls inside the clip and the image is visited.
        const QRect box = m.ink.translated(origin) & area;
        if (box.isEmpty())
            continue;
        const uchar* coverage = m.coverage.constBits();
        const qsizetype coverageStride = m.coverage.bytesPerLine();
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const uchar* a = coverage + (y - origin.y()) * coverageStride + (box.left() - origin.x());
            quint32* d = reinterpret_cast<quint32*>(bits + y * stride) + box.left();
            for (int x = 0; x < box.width(); ++x) {
                // Coverage 0..255 becomes 0..256, so that full coverage gives the colour exactly.
                const quint32 alpha = a[x] + (a[x] >> 7);
                if (alpha == 0)
                    continue;
                const quint32 under = d[x];
                const quint32 rest = 256 - alpha;
                const quint32 rb = ((colorRB * alpha + (under & 0xFF00FF) * rest) >> 8) & 0xFF00FF;
                const quint32 gg = ((colorG * alpha + (under & 0x00FF00) * rest) >> 8) & 0x00FF00;
                d[x] = 0xFF000000 | rb | gg;
            }
        }
    }
}
