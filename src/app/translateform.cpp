#include "app/translateform.h"

#include <QWidget>

void TranslateForm(QWidget* window)
{
    Q_UNUSED(window);
}
