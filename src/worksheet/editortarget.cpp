/*
 * Null-tolerant wrappers through which the worksheet reads, inserts into or replaces the text of
 * one editor.
 */
#include "worksheet/editortarget.h"

#include "editor/tmyeditor.h"

namespace editortarget {

QString Text(const TmyEditor* editor)
{
    return editor ? editor->Text() : QString();
}

void InsertAtCaret(TmyEditor* editor, const QString& text)
{
    if (editor)
        editor->InsertText(text);
}

void Replace(TmyEditor* editor, const QString& text, int caretLine)
{
    if (!editor)
        return;
    editor->SetTextUndoable(text);
    if (caretLine == 0)
        return;
    const int lines = qMax(1, editor->Document().LineCount());
    const int line = caretLine < 0 ? lines + 1 + caretLine : caretLine;
    editor->SetCaretXY(SkyPos{1, qBound(1, line, lines)});
}

} // namespace editortarget
