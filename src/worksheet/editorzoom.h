#pragma once
// Ctrl+wheel over a worksheet's editor makes its font larger or smaller, a point a notch (6 to 72
// points), as in other editors; the editor control's own Ctrl+wheel paging gives way to it there.
// Choosing a scheme sets the scheme's size again.
#include <QObject>

class TCustomSkyEdit;

class EditorZoom : public QObject {
    Q_OBJECT
public:
    static constexpr int MinPoints = 6;
    static constexpr int MaxPoints = 72;

    // Zooms `editor` from now on; the filter belongs to the editor.
    static void install(TCustomSkyEdit* editor);
    // The editor's font `notches` points larger (smaller when negative), within the bounds.
    static void zoom(TCustomSkyEdit& editor, int notches);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EditorZoom(TCustomSkyEdit& editor);
    TCustomSkyEdit& m_editor;
    int m_pending = 0; // eighths of a degree not yet a whole notch (touchpads send small steps)
};
