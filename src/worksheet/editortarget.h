#pragma once
// The worksheet context's editor target on one editor control: what the worksheet does with its current
// editor when a tool window reads it, inserts into it or replaces its text.
class QString;
class TmyEditor;

namespace editortarget {

// Empty without an editor.
QString Text(const TmyEditor* editor);
// At the caret, replacing the selection.
void InsertAtCaret(TmyEditor* editor, const QString& text);
// The whole text as one undo step; the caret then at column 1 of `caretLine` (from 1; -1 the last line,
// -2 the one before; 0 leaves it where the editor puts it).
void Replace(TmyEditor* editor, const QString& text, int caretLine);

} // namespace editortarget
