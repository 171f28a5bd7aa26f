/*
 * Holds two pictures: one painted in code when the object is built, and one the user may load from
 * a file. picture() gives the user's picture for number 0 once one has loaded. It gives the
 * painted one for any other number, or while no user picture exists.
 */
#include "app/tfmpicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The built-in picture is drawn rather than shipped: a quill over a blue band.
QPixmap drawBuiltIn()
{
    // A 420 by 160 canvas is cleared to transparent, then covered by the opaque gradient. Two
    // cubic curves from (60,130) to the tip at (170,20) and back bound the quill, and the short
    // line below is its stem.
    QPixmap pixmap(420, 160);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 420, 160);
    band.setColorAt(0, QColor(18, 52, 110));
    band.setColorAt(1, QColor(40, 110, 170));
    p.fillRect(pixmap.rect(), band);
    QPainterPath quill;
    quill.moveTo(60, 130);
    quill.cubicTo(80, 70, 120, 35, 170, 20);
    quill.cubicTo(150, 60, 115, 100, 60, 130);
    p.fillPath(quill, QColor(240, 240, 235));
    p.setPen(QPen(QColor(240, 240, 235), 2));
    p.drawLine(QPointF(60, 130), QPointF(48, 146));
    QFont font(QStringLiteral("Liberation Sans"), 30, QFont::Bold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(180, 40, 230, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmate"));
    font.setPointSize(13);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(182, 92, 230, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("for Oracle"));
    return pixmap;
}

} // namespace

Tfmpicture::Tfmpicture()
    : m_builtIn(drawBuiltIn())
{
}

bool Tfmpicture::loadUserPicture(const QString& path)
{
    QPixmap pixmap;
    // Loading into a local first means a file that fails to load leaves any earlier m_user in
    // place.
    if (!pixmap.load(path))
        return false;
    m_user = pixmap;
    return true;
}

QPixmap Tfmpicture::picture(int number) const
{
    // A null m_user means nothing has loaded yet, so number 0 falls back to the built-in picture.
    if (number == 0 && !m_user.isNull())
        return m_user;
    return m_builtIn;
}
