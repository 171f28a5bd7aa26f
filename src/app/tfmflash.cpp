/*
 * Shows a frameless, always-on-top modal window with a picture above a bold centred version line,
 * and closes it after a given number of seconds: a one-second timer calls tick(), which counts and
 * accepts the dialog once the count reaches the seconds.
 */
#include "app/tfmflash.h"

#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

Tfmflash::Tfmflash(const QPixmap& picture, int seconds, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog)
    , m_timer(new QTimer(this))
    , m_seconds(seconds)
{
    setObjectName(QStringLiteral("fmflash"));
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("imflash"));
    image->setPixmap(picture);
    image->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(QStringLiteral("Quillmate for Oracle,Version 1.01.40,2016-1-20"), this);
    version->setObjectName(QStringLiteral("laversion"));
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    version->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(image);
    layout->addWidget(version);
    setModal(true);
    // With seconds = 3 the third tick, about three seconds after opening, closes the window.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Tfmflash::tick);
    m_timer->start();
}

void Tfmflash::tick()
{
    ++m_ticks;
    // A setting of 0 still shows the window for one tick.
    if (m_ticks >= m_seconds) {
        // Stopped before accept so no further ticks are counted once the window is closed.
        m_timer->stop();
        accept();
    }
}
