/*
 * An event filter parented to the editor catches Ctrl+wheel on its viewport. It adds the wheel's
 * angle up into whole notches and changes the font by that many points through zoom().
 */
#include "worksheet/editorzoom.h"

#include "editor/tcustomskyedit.h"

#include <QWheelEvent>

#include <algorithm>

EditorZoom::EditorZoom(TCustomSkyEdit& editor) : QObject(&editor), m_editor(editor) {}

void EditorZoom::install(TCustomSkyEdit* editor)
{
    editor->viewport()->installEventFilter(new EditorZoom(*editor));
}

void EditorZoom::zoom(TCustomSkyEdit& editor, int notches)
{
    QFont font = editor.font();
    const int size = std::clamp(font.pointSize() + notches, MinPoints, MaxPoints);
    if (size == font.pointSize())
        return;
    font.setPointSize(size);
    editor.setFont(font);
}

bool EditorZoom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() != Qt::ControlModifier)
        return false;
    m_pending += wheel->angleDelta().y();
    // 120 eighths of a degree make one notch: touchpad steps of 40, 40 and 50 give 1 notch and
    // keep 10 for the next event.
    const int notches = m_pending / 120;
    m_pending -= notches * 120;
    if (notches != 0)
        zoom(m_editor, notches);
    wheel->accept();
    return true;
}
