#pragma once
// The server's output package for a worksheet: switching it on and off, and reading what PL/SQL code
// printed. Reading asks for a batch of lines at a time through DBMS_OUTPUT.GET_LINES, so a block that
// printed a hundred thousand lines costs a few hundred round trips, not a hundred thousand; it ends when
// the server hands back fewer lines than were asked for, which is how GET_LINES says nothing more is
// buffered (an empty printed line is a line like any other). Core only: it runs on the session's worker.
//
//     std::optional<qint64> size;
//     if (!serveroutput::ParseBufferSize(box, size)) ...;          // "20000", or "unlimited"
//     context.run([&] { serveroutput::Enable(*context.spdbms(), size); }, done);
//     context.run([&, lines] { serveroutput::ReadLines(*context.session(), *lines); }, done);
#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Session;
class StoredProc;
} // namespace db

namespace serveroutput {

// Lines asked for in one round trip.
constexpr int BatchLines = 2000;

// The buffer box's word for a buffer without a limit.
QString UnlimitedWord();
// The box's text when a session starts: no limit from server version 11 on (the server then allows it),
// 20000 bytes before.
QString DefaultBufferText(const QString& serverMajorVersion);
// The size the box asks for: a whole number, or no value for the unlimited word (any letter case) and an
// empty box. False for anything else.
bool ParseBufferSize(const QString& text, std::optional<qint64>& size);

// SYS.DBMS_OUTPUT.ENABLE(BUFFER_SIZE => size or NULL) and SYS.DBMS_OUTPUT.DISABLE, on `proc`.
void Enable(db::StoredProc& proc, std::optional<qint64> size);
void Disable(db::StoredProc& proc);

// The block one batch is read with: :want lines asked, :got the count GET_LINES gave, :lines a cursor
// over them in order.
extern const char* const kReadBlock;
// Appends every line the server holds for the session to `lines`, in order; `roundTrips` (when given)
// counts the batches. A failure raises its error with the lines read before it in `lines`.
void ReadLines(db::Session& session, QStringList& lines, int batchLines = BatchLines, int* roundTrips = nullptr);

} // namespace serveroutput
