/*
 * Writes a dataset as separated text, as an HTML table or as a rowset XML file, and returns an
 * empty string on success or a message. The text and HTML writers walk the records through
 * ExportRows, which also numbers them and blanks repeated unique values. Each line is built in an
 * ExportFile buffer, and the output is committed only after the last record. Each writer runs
 * inside guardedExport, so a raised std::exception becomes the returned message. XML either
 * streams one fetch step at a time when the export owns its dataset, or fetches everything with
 * progress and then saves it in one call.
 */
#include "transfer/texport01.h"

#include "app/language.h"
#include "db/dataset.h"
#include "db/dberror.h"
#include "db/rowsetxml.h"
#include "platform/atomicfile.h"
#include "transfer/exportfile.h"

#include <QFileInfo>

namespace transfer {

namespace {

// How one value becomes one cell of separated text. With a quoting replacer a value holding the
// separator, a quote or a line break is enclosed in quotes with its quotes doubled, as CSV readers
// expect; otherwise every separator in the value becomes the replacer.
class CellRule {
public:
    // Quoting is chosen when the replacer contains "<f>" in any case; in that mode the replacer
    // text itself is never written.
    CellRule(const QString& separator, const QString& replacer)
        : m_separator(separator.toUtf8()), m_replacer(replacer.toUtf8()),
          m_quote(replacer.contains(QLatin1String("<f>"), Qt::CaseInsensitive))
    {
    }

    const QByteArray& separator() const { return m_separator; }

    // Quoting with separator ",": a"b,c becomes "a""b,c", since each quote is copied and then
    // doubled.
    void append(QByteArray& out, QByteArrayView text) const
    {
        if (m_quote) {
            if (!needsQuotes(text)) {
                out.append(text);
                return;
            }
            out.append('"');
            qsizetype from = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == '"') {
                    out.append(text.sliced(from, i + 1 - from));
                    out.append('"');
                    from = i + 1;
                }
            }
            out.append(text.sliced(from));
            out.append('"');
            return;
        }
        // An empty separator would be found at every position, so it is treated as never present.
        if (m_separator.isEmpty() || text.indexOf(m_separator) < 0) {
            out.append(text);
            return;
        }
        qsizetype from = 0;
        // Searches resume in `text` past each separator, so a replacer containing the separator is
        // not replaced again; with ";" replaced by ",", x;y;z becomes x,y,z.
        for (qsizetype at = text.indexOf(m_separator); at >= 0; at = text.indexOf(m_separator, from)) {
            out.append(text.sliced(from, at - from));
            out.append(m_replacer);
            from = at + m_separator.size();
        }
        out.append(text.sliced(from));
    }

private:
    bool needsQuotes(QByteArrayView text) const
    {
        // A one-byte separator is tested in the same pass as the quote and line breaks; otherwise
        // '"' stands in, a byte the loop already tests, and the whole separator is searched for
        // after the loop.
        const char single = m_separator.size() == 1 ? m_separator[0] : '"';
        for (const char c : text) {
            if (c == '"' || c == '\r' || c == '\n' || c == single)
                return true;
        }
        return m_separator.size() > 1 && text.indexOf(m_separator) >= 0;
    }

    QByteArray m_separator;
    QByteArray m_replacer;
    bool m_quote;
};

// Bytes of 0x80 and above pass unchanged, so UTF-8 sequences stay whole; only single-byte controls
// other than tab, CR and LF are replaced.
void appendHtmlEscaped(QByteArray& out, QByteArrayView text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\'': out.append("&#39;"); break;
        case '\t': case '\r': case '\n': out.append(c); break;
        default:
            // Control characters are not allowed in a page; a reader would show them as this anyway.
            if (uchar(c) < 0x20)
                out.append("&#xFFFD;");
            else
                out.append(c);
        }
    }
}

// The rowset file of a dataset the export owns, written a fetch step at a time, each step let go once
// written.
QString exportXmlReleasing(db::Dataset& dataset, const ExportOptions& o)
{
    platform::AtomicFile file(o.fileName, platform::FileMode::Document);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1: %2").arg(o.fileName, file.errorString());
    db::RowsetXml xml(dataset, &file);
    // Counts accumulate step by step, because discardFetched() empties the held rows before each
    // new step arrives.
    qint64 done = 0;
    for (;;) {
        if (o.control.cancelRequested())
            return TExport01::cancelledMessage();
        xml.writeRows();
        done += dataset.recordCount();
        if (o.control.progress)
            o.control.progress(done);
        // Tested after writing, so the last step is written before the loop ends.
        if (dataset.allFetched())
            break;
        dataset.discardFetched();
        dataset.fetchMore();
    }
    xml.finish();
    if (!file.commit())
        return QStringLiteral("%1: %2").arg(o.fileName, file.errorString());
    return QString();
}

// The name goes into the page's charset meta and matches the bytes ExportFile writes for that
// encoding.
const char* htmlCharset(ExportEncoding encoding)
{
    switch (encoding) {
    case ExportEncoding::Gbk: return "gbk";
    case ExportEncoding::Big5: return "big5";
    case ExportEncoding::Utf8: break;
    }
    return "utf-8";
}

} // namespace

QString TExport01::cancelledMessage()
{
    return MessageText("fmexport.cancelled", "The export was cancelled.");
}

QString TExport01::ExportText(db::Dataset& dataset, const ExportOptions& o, QString* editorText)
{
    return guardedExport([&]() -> QString {
        ExportRows rows(dataset, o.fields, o.uniqueCount, o.recordLimit, o.numberColumn, o.startNumber, o.control);
        QString error;
        if (!rows.mapColumns(error))
            return error;
        // "#9" in the separator stands for a tab.
        const CellRule rule(QString(o.separator).replace(QLatin1String("#9"), QLatin1String("\t")), o.replacer);
        const QByteArray& sep = rule.separator();

        QString exported;
        // The file constructor reports failure only through `error`, so its emptiness decides
        // whether to go on.
        std::unique_ptr<ExportFile> out = editorText
            ? std::make_unique<ExportFile>(&exported)
            : std::make_unique<ExportFile>(o.fileName, o.overwrite, o.encoding, error);
        if (!error.isEmpty())
            return error;

        const int n = rows.columnCount();
        // The title is preceded by half the data column count in separators, e.g. two for five
        // columns. The two endLine calls give the title line and one empty line.
        if (!o.title.isEmpty()) {
            for (int i = 0; i < n / 2; ++i)
                out->line().append(sep);
            rule.append(out->line(), o.title.toUtf8());
            out->endLine();
            out->endLine();
        }
        // Reset at the start of each record, so separators go only between cells.
        bool firstCell = true;
        const auto cell = [&](QByteArrayView text) {
            if (!firstCell)
                out->line().append(sep);
            firstCell = false;
            rule.append(out->line(), text);
        };
        if (rows.numbered())
            cell("No");
        for (int k = 0; k < n; ++k)
            cell(rows.columnName(k).toUtf8());
        out->endLine();

        QByteArray scratch;
        while (rows.next()) {
            firstCell = true;
            if (rows.numbered())
                cell(rows.numberShown() ? QByteArray::number(rows.number()) : QByteArray());
            for (int k = 0; k < n; ++k) {
                const db::Value* v = rows.value(k);
                // A blank repeated value and a Null value both become an empty cell.
                cell(v ? ExportFile::utf8(*v, scratch) : QByteArrayView());
            }
            out->endLine();
        }
        // Returning before commit leaves the output uncommitted and the editor text unchanged.
        if (rows.cancelled())
            return cancelledMessage();
        if (!out->commit(error))
            return error;
        // Exports appended to existing editor text are set apart by two empty lines.
        if (editorText)
            *editorText = editorText->isEmpty() ? exported : *editorText + QLatin1String("\n\n\n") + exported;
        return QString();
    });
}

QString TExport01::ExportHtml(db::Dataset& dataset, const ExportOptions& o)
{
    return guardedExport([&]() -> QString {
        ExportRows rows(dataset, o.fields, o.uniqueCount, o.recordLimit, o.numberColumn, o.startNumber, o.control);
        QString error;
        if (!rows.mapColumns(error))
            return error;
        ExportFile out(o.fileName, o.overwrite, o.encoding, error);
        if (!error.isEmpty())
            return error;

        const QByteArray title = o.title.toUtf8();
        const auto line = [&](QByteArrayView text) {
            out.line().append(text);
            out.endLine();
        };
        const auto cell = [&](QByteArrayView text, bool bold) {
            QByteArray& l = out.line();
            // Data cells start with &nbsp; before the value; header cells do not.
            l.append(bold ? "<td><b><font size=\"2\">" : "<td><font size=\"2\">&nbsp;");
            appendHtmlEscaped(l, text);
            l.append(bold ? "</font></b></td>" : "</font></td>");
            out.endLine();
        };
        line("<HTML>");
        line("<HEAD>");
        line(QByteArray("<META http-equiv=\"Content-Type\" content=\"text/html; charset=") + htmlCharset(o.encoding)
             + "\">");
        out.line().append("<TITLE>");
        appendHtmlEscaped(out.line(), title);
        line("</TITLE>");
        line("</HEAD>");
        line("<BODY>");
        // The heading is written only for a non-empty title, while <TITLE> is always written.
        if (!title.isEmpty()) {
            out.line().append("<p align=\"center\"><b><font size=\"4\">");
            appendHtmlEscaped(out.line(), title);
            out.endLine();
            line("</font></b></p>");
        }
        line("<hr color=\"BLUE\" width=\"100%\">");
        line("<center><TABLE border=\"1\">");
        line("<tr>");
        if (rows.numbered())
            cell("No", true);
        for (int k = 0; k < rows.columnCount(); ++k)
            cell(rows.columnName(k).toUtf8(), true);
        line("</tr>");

        QByteArray scratch;
        while (rows.next()) {
            line("<tr>");
            if (rows.numbered()) {
                if (rows.numberShown())
                    cell(QByteArray::number(rows.number()), false);
                else
                    line("<td>&nbsp;</td>");
            }
            for (int k = 0; k < rows.columnCount(); ++k) {
                if (const db::Value* v = rows.value(k))
                    cell(ExportFile::utf8(*v, scratch), false);
                else
                    line("<td>&nbsp;</td>");
            }
            line("</tr>");
        }
        // A cancelled export returns before the closing tags and before commit.
        if (rows.cancelled())
            return cancelledMessage();
        line("</table></center>");
        line("<hr color=\"BLUE\" width=\"100%\">");
        line("</HTML>");
        return out.commit(error) ? QString() : error;
    });
}

QString TExport01::ExportXml(db::Dataset& dataset, const ExportOptions& o)
{
    return guardedExport([&]() -> QString {
        // Checked here because neither XML path opens its file through ExportFile.
        if (!o.overwrite && QFileInfo::exists(o.fileName))
            return existingFileMessage(o.fileName);
        // The row model sets the export's fetch step. A result held whole is fetched here in steps, so the
        // export can be followed and cancelled before the file is written.
        ExportRows rows(dataset, {}, 0, -1, false, 1, o.control);
        // `rows` stays alive while streaming, so the larger fetch step holds until this lambda
        // returns.
        if (o.control.releaseWritten)
            return exportXmlReleasing(dataset, o);
        if (!rows.fetchRemaining())
            return cancelledMessage();
        dataset.saveToXml(o.fileName);
        return QString();
    });
}

// The suffix comes from the file name only: "a.tar.gz" gives "a.tar.xlsx", "dir.v2/file" gives
// "dir.v2/file.xlsx", and ".data" keeps its whole name, giving ".data.xlsx".
QString TExport01::ExcelFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString base = fileName;
    if (!suffix.isEmpty() && !info.fileName().startsWith(u'.'))
        base.chop(suffix.size() + 1);
    return base + QLatin1String(".xlsx");
}

} // namespace transfer
