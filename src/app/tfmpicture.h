#pragma once
// The picture holder: the built-in picture (number 6) and the user's own picture (number 0).
#include <QPixmap>
#include <QString>

class Tfmpicture {
public:
    Tfmpicture();

    // Loads the user picture from a file; false when it cannot be read as a picture.
    bool loadUserPicture(const QString& path);
    // The picture of that number; any number without a picture gives the built-in one.
    QPixmap picture(int number) const;

private:
    QPixmap m_builtIn;
    QPixmap m_user;
};
