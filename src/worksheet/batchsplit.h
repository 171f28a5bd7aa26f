#pragma once
// Cuts a script into the statements of a batch run at a separator. The separator counts only outside
// string literals ('...' with '', q'[...]'), quoted names ("...") and comments, and every piece is kept
// exactly as written. With the separator ";", a line holding only "/" ends a piece, and a PL/SQL unit
// (DECLARE, BEGIN, CREATE ... PROCEDURE, FUNCTION, PACKAGE, TRIGGER, TYPE) runs on to that line, so
// the ";" inside its body stays with it.
#include <QString>
#include <QStringList>

namespace batchsplit {

// The pieces in order; a blank piece keeps its place, only an empty text after the last separator is
// dropped. An empty separator leaves the text whole.
QStringList Split(const QString& script, const QString& separator);

// Whether a statement starts a PL/SQL unit, after leading blanks and comments.
bool StartsPlsqlUnit(const QString& statement);

} // namespace batchsplit
