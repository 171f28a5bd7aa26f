/*
 * Carries out the output package calls declared in the header: turning the buffer box's text into
 * a size, calling ENABLE and DISABLE through a reused stored-procedure object, and draining the
 * buffered lines through one anonymous block. ReadLines runs that block once per batch on a single
 * statement and stops at the first batch shorter than asked.
 */
#include "worksheet/serveroutput.h"

#include "base/ttools01.h"
#include "db/cellvector.h"
#include "db/dberror.h"
#include "db/driver.h"
#include "db/session.h"
#include "db/storedproc.h"

namespace serveroutput {

namespace {

// The rownum filter keeps the cursor to the count GET_LINES reported, so :lines never returns more
// rows than :got says.
constexpr char kBlock[] =
    "declare\n"
    "  l_lines dbmsoutput_linesarray;\n"
    "  l_count integer := :want;\n"
    "begin\n"
    "  dbms_output.get_lines(l_lines, l_count);\n"
    "  :got := l_count;\n"
    "  open :lines for select column_value line_text from table(l_lines) where rownum <= l_count;\n"
    "end;";

} // namespace

const char* const kReadBlock = kBlock;

QString UnlimitedWord()
{
    return QStringLiteral("unlimited");
}

QString DefaultBufferText(const QString& serverMajorVersion)
{
    bool ok = false;
    const int major = serverMajorVersion.trimmed().toInt(&ok);
    // Text that is not a whole number falls to the fixed default: "12c" fails toInt and gives
    // "20000", while " 19 " trims to 19 and gives the unlimited word.
    return ok && major >= 11 ? UnlimitedWord() : QStringLiteral("20000");
}

bool ParseBufferSize(const QString& text, std::optional<qint64>& size)
{
    const QString trimmed = text.trimmed();
    // An empty box and the unlimited word both clear `size`, which Enable sends as NULL.
    if (trimmed.isEmpty() || trimmed.compare(UnlimitedWord(), Qt::CaseInsensitive) == 0) {
        size.reset();
        return true;
    }
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    // Text such as "20k" fails here and returns false with `size` left as it was.
    if (!ok)
        return false;
    size = number;
    return true;
}

void Enable(db::StoredProc& proc, std::optional<qint64> size)
{
    // Closing and clearing first means no parameter from an earlier call on the same object goes
    // along with this one.
    proc.close();
    proc.clearParams();
    proc.setProcName(QStringLiteral("SYS.DBMS_OUTPUT.ENABLE"));
    db::Param& buffer = proc.createParam(db::StoredProc::ParamType::Number, QStringLiteral("BUFFER_SIZE"),
                                         db::ParamDirection::Input);
    if (size)
        buffer.setInteger(*size);
    else
        buffer.setValue(db::Value()); // NULL: no limit
    proc.execute();
}

void Disable(db::StoredProc& proc)
{
    proc.close();
    proc.clearParams();
    proc.setProcName(QStringLiteral("SYS.DBMS_OUTPUT.DISABLE"));
    proc.execute();
}

void ReadLines(db::Session& session, QStringList& lines, int batchLines, int* roundTrips)
{
    // A batch of zero or less is raised to one, so each round trip asks for at least a line and
    // the loop can reach its end.
    const int batch = qMax(1, batchLines);
    std::unique_ptr<db::Statement> statement = session.connection().createStatement();
    const QString block = QString::fromLatin1(kBlock);
    // With a batch of 2000 and 4500 buffered lines the trips give 2000, 2000 and 500, and the
    // short third ends the loop; with exactly 4000 a third trip gives 0 and ends it.
    for (;;) {
        // The binds are built fresh for each batch, so :got and :lines start empty on every trip.
        std::vector<db::Bind> binds;
        binds.push_back({QStringLiteral("want"), db::ParamDirection::Input, db::FieldType::Integer,
                         db::Value::fromInteger(batch), {}});
        binds.push_back({QStringLiteral("got"), db::ParamDirection::Output, db::FieldType::Integer, {}, {}});
        binds.push_back({QStringLiteral("lines"), db::ParamDirection::Output, db::FieldType::Cursor, {}, {}});
        statement->execute(block, binds);
        if (roundTrips)
            ++*roundTrips;
        bool ok = false;
        // Index 1 is :got, the second bind pushed; a count that cannot be read raises rather than
        // guess whether more lines wait.
        const qint64 got = binds[1].value.toInteger(&ok);
        if (!ok)
            throw db::Error(QStringLiteral("DBMS_OUTPUT.GET_LINES gave no line count."));
        if (got > 0 && binds[2].cursor) {
            db::CellVector cells;
            // One more than were given, so the cursor's end comes with the same fetch.
            binds[2].cursor->fetch(int(got) + 1, cells, nullptr);
            for (const db::Value& line : cells)
                lines.append(line.toString());
        }
        // GET_LINES gives fewer lines than asked only when nothing more is buffered.
        if (got < batch)
            break;
    }
}

} // namespace serveroutput
