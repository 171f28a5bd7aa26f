#pragma once
// The start-up window: the current picture above the version line, on top for a few seconds.
#include <QDialog>

class QLabel;
class QTimer;

class Tfmflash : public QDialog {
    Q_OBJECT
public:
    Tfmflash(const QPixmap& picture, int seconds, QWidget* parent = nullptr);

    int ticks() const { return m_ticks; }
    // One tick of the one-second timer; closes the window once the count reaches the seconds.
    void tick();

private:
    QTimer* m_timer;
    int m_seconds;
    int m_ticks = 0;
};
