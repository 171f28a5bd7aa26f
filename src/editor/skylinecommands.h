#pragma once
// The worksheet's line commands on a TSkyDocument: each is one undo step that replaces the lines it
// changes as one range, so a command over half a million lines costs one replacement, not one
// record per line. Lines and columns count from 1 as the document's positions do.
//
//     skylines::IncreaseBlank(doc);     // the selected lines (or the caret line) move right by one blank
//     doc.Undo();                       // and back
#include "editor/skydocument.h"

#include <QStringList>

namespace skylines {

// Lines `first`..`last` become `lines` (which may be fewer or more, or none) as one undo step.
void ReplaceLines(TSkyDocument& doc, int first, int last, const QStringList& lines);
// With a selection over more than one line: deletes its lines that are blank (codes up to 32 only).
// False, changing nothing, without such a selection.
bool DeleteBlankLines(TSkyDocument& doc);
// One blank in front of every selected line, the selection kept over the same text; without a
// selection in front of the caret line, the caret following its character.
void IncreaseBlank(TSkyDocument& doc);
// One leading blank (never a tab) off every selected line, or off the caret line.
void DecreaseBlank(TSkyDocument& doc);
// The selection in upper case (a to z only) or lower case (A to Z only), still selected.
void ChangeCase(TSkyDocument& doc, bool upper);
// Comments the selected lines (or the caret line) out with "-- ", or, when every one of them that
// is not blank is commented out already, takes the "--" (and one blank after it) away again.
void ToggleLineComment(TSkyDocument& doc);
// "A" to "Z" become lower case; every other character stays.
QString LowerText(const QString& text);

} // namespace skylines
