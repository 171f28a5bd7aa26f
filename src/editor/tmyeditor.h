#pragma once
// The worksheet's editor: one per sheet, an editor control with nothing added but its set-up.
#include "editor/tskyedit.h"

struct ColorScheme;

class TmyEditor : public TSkyEdit {
    Q_OBJECT
public:
    explicit TmyEditor(QWidget* parent = nullptr);

    // The scheme's background, current-line band and editor font (the token colours live in the parser).
    void ApplyScheme(const ColorScheme& scheme);
};
