#pragma once
// The worksheet's editor: one per sheet, an editor control with nothing added but its set-up.
#include "editor/tskyedit.h"

class TmyEditor : public TSkyEdit {
    Q_OBJECT
public:
    explicit TmyEditor(QWidget* parent = nullptr);
};
