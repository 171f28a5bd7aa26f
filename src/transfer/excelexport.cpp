// The spreadsheet writer: a .xlsx workbook written cell by cell with libxlsxwriter in constant-memory
// mode, so a million rows cost one row of memory. Values keep their kind: numbers are numbers, dates
// are dates, and any text is a text cell, never a formula.
#include "transfer/texport01.h"

#include "app/language.h"
#include "db/dataset.h"
#include "platform/atomicfile.h"
#include "transfer/exportfile.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <minizip/unzip.h>
#include <xlsxwriter.h>

namespace transfer {

namespace {

// The data range gets its font and borders only below this many records: formats cost time and size.
constexpr qint64 DressedRecords = 20000;
// The longest text a cell holds, in characters.
constexpr qsizetype CellTextMax = 32767;
// Integers beyond this lose digits as a spreadsheet number.
constexpr qint64 ExactIntegerMax = 999999999999999; // 15 digits

QString excelError(lxw_error error)
{
    return MessageText("fmexport.xlsxfailed", "The workbook could not be written: <1>")
        .replace(QLatin1String("<1>"), QString::fromUtf8(lxw_strerror(error)));
}

// Cuts UTF-8 text to at most CellTextMax characters, at a character boundary.
QByteArrayView cellText(QByteArrayView text)
{
    if (text.size() <= CellTextMax)
        return text;
    qsizetype chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((uchar(text[i]) & 0xC0) != 0x80 && ++chars > CellTextMax)
            return text.first(i);
    }
    return text;
}

// Readers take "_xHHHH_" in a cell's text for an escaped character, and a NUL would end the text for
// the library: a literal "_x" sequence gets its underscore escaped, and a NUL (no cell can hold one)
// becomes U+FFFD.
void protectText(QByteArray& text)
{
    if (text.contains('\0'))
        text.replace(QByteArrayView("\0", 1), "\xEF\xBF\xBD");
    for (qsizetype at = text.indexOf("_x"); at >= 0; at = text.indexOf("_x", at + 1)) {
        const QByteArrayView rest = QByteArrayView(text).sliced(at + 2);
        if (rest.size() >= 5 && rest[4] == '_'
            && std::all_of(rest.begin(), rest.begin() + 4, [](char c) { return std::isxdigit(uchar(c)); })) {
            text.insert(at + 1, "x005F_");
            at += 6;
        }
    }
}

// Whether an exact number's text has more significant integer digits than a spreadsheet number keeps.
bool integerTooLong(QByteArrayView digits)
{
    int count = 0;
    bool leading = true;
    for (const char c : digits) {
        if (c == '.' || c == 'e' || c == 'E')
            break;
        if (c < '0' || c > '9')
            continue;
        if (leading && c == '0')
            continue;
        leading = false;
        ++count;
    }
    return count > 15;
}

// Whether every worksheet of the written file holds its last row and its end. The library does not
// report failed writes to its temporary files, so a disk that filled would otherwise give a workbook
// that silently lacks rows.
bool workbookComplete(const QString& path, const std::vector<lxw_row_t>& lastRows)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return false;
    const auto closeZip = qScopeGuard([&] { unzClose(zip); });
    for (size_t i = 0; i < lastRows.size(); ++i) {
        const QByteArray name = "xl/worksheets/sheet" + QByteArray::number(qulonglong(i + 1)) + ".xml";
        if (unzLocateFile(zip, name.constData(), 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
            return false;
        const QByteArray lastRow = "<row r=\"" + QByteArray::number(lastRows[i]) + '"';
        bool rowSeen = lastRows[i] == 0;
        const QByteArrayView end = "</worksheet>";
        QByteArray window;
        char buffer[1 << 16];
        int got = 0;
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
            window.append(buffer, got);
            rowSeen = rowSeen || window.contains(lastRow);
            window.remove(0, std::max<qsizetype>(0, window.size() - 64));
        }
        const bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
        if (got < 0 || !crcOk || !rowSeen || !window.trimmed().endsWith(end))
            return false;
    }
    return true;
}

class Workbook {
public:
    Workbook(const QString& path, const QString& tempFolder)
        : m_tmpdir(QFile::encodeName(tempFolder))
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // Constant-memory rows are kept in temporary files until the end: beside the target, not in /tmp.
        options.tmpdir = m_tmpdir.data();
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            lxw_workbook_free(m_book);
    }
    lxw_workbook* get() const { return m_book; }
    lxw_error close()
    {
        lxw_workbook* book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    QByteArray m_tmpdir;
    lxw_workbook* m_book = nullptr;
};

struct Formats {
    lxw_format* title = nullptr;
    lxw_format* header = nullptr;
    lxw_format* cell = nullptr;
    lxw_format* date = nullptr;

    Formats(lxw_workbook* book, bool dressed)
    {
        title = workbook_add_format(book);
        format_set_align(title, LXW_ALIGN_CENTER);
        format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
        format_set_bold(title);
        format_set_italic(title);
        format_set_font_size(title, 20);

        header = workbook_add_format(book);
        format_set_pattern(header, LXW_PATTERN_SOLID);
        format_set_bg_color(header, 0xC0C0C0);
        date = workbook_add_format(book);
        format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
        if (dressed) {
            cell = workbook_add_format(book);
            for (lxw_format* f : {header, cell, date}) {
                format_set_font_name(f, "Arial");
                format_set_font_size(f, 9);
                format_set_border(f, LXW_BORDER_THIN);
            }
        }
    }
};

class SheetWriter {
public:
    SheetWriter(lxw_workbook* book, const Formats& formats, const ExportRows& rows, qint64 sheetRows)
        : m_book(book), m_formats(formats), m_rows(rows), m_sheetRows(std::max<qint64>(sheetRows, 4))
    {
    }

    lxw_error error() const { return m_error; }
    // The last row holding a cell (counted from 1, 0 for none) of each sheet so far.
    std::vector<lxw_row_t> lastRows() const
    {
        std::vector<lxw_row_t> rows = m_lastRows;
        rows.push_back(m_filled);
        return rows;
    }

    // A new worksheet: the title block (first sheet only), the shaded header, panes frozen below it.
    void startSheet(const QByteArray& title)
    {
        if (m_sheet)
            m_lastRows.push_back(m_filled);
        m_filled = 0;
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        if (!m_sheet) {
            m_error = LXW_ERROR_MEMORY_MALLOC_FAILED;
            return;
        }
        m_row = 0;
        const int m = m_rows.columnCount() + (m_rows.numbered() ? 1 : 0);
        for (int k = 0; k < m_rows.columnCount(); ++k) {
            if (m_rows.columnInfo(k).type == db::FieldType::DateTime)
                worksheet_set_column(m_sheet, lxw_col_t(k + (m_rows.numbered() ? 1 : 0)),
                                     lxw_col_t(k + (m_rows.numbered() ? 1 : 0)), 19, nullptr);
        }
        if (!title.isEmpty()) {
            const QByteArray text = cellText(title).toByteArray();
            if (m > 1)
                check(worksheet_merge_range(m_sheet, 0, 0, 1, lxw_col_t(m - 1), text.constData(), m_formats.title));
            else
                check(worksheet_write_string(m_sheet, 0, 0, text.constData(), m_formats.title));
            m_row = 2;
        }
        lxw_col_t col = 0;
        if (m_rows.numbered())
            check(worksheet_write_string(m_sheet, m_row, col++, "No", m_formats.header));
        for (int k = 0; k < m_rows.columnCount(); ++k)
            check(worksheet_write_string(m_sheet, m_row, col++, m_rows.columnName(k).toUtf8().constData(),
                                         m_formats.header));
        ++m_row;
        worksheet_freeze_panes(m_sheet, m_row, 0);
    }

    void writeRecord()
    {
        if (m_row >= m_sheetRows)
            startSheet(QByteArray());
        lxw_col_t col = 0;
        if (m_rows.numbered()) {
            if (m_rows.numberShown())
                check(worksheet_write_number(m_sheet, m_row, col, double(m_rows.number()), m_formats.cell));
            else
                blank(col);
            ++col;
        }
        for (int k = 0; k < m_rows.columnCount(); ++k, ++col) {
            const db::Value* v = m_rows.value(k);
            if (!v)
                blank(col);
            else
                writeValue(col, *v);
        }
        ++m_row;
    }

private:
    void check(lxw_error e)
    {
        m_filled = m_row + 1;
        if (e != LXW_NO_ERROR && m_error == LXW_NO_ERROR)
            m_error = e;
    }

    void blank(lxw_col_t col)
    {
        if (m_formats.cell)
            check(worksheet_write_blank(m_sheet, m_row, col, m_formats.cell));
    }

    void text(lxw_col_t col, QByteArrayView utf8)
    {
        // One buffer for every cell: the library needs the text ended by a NUL and copies it anyway.
        m_text.resize(0);
        m_text.append(cellText(utf8));
        protectText(m_text);
        check(worksheet_write_string(m_sheet, m_row, col, m_text.constData(), m_formats.cell));
    }

    void writeValue(lxw_col_t col, const db::Value& v)
    {
        using T = db::Value::Type;
        switch (v.type()) {
        case T::Null:
            blank(col);
            return;
        case T::Integer: {
            const qint64 i = v.toInteger();
            if (i >= -ExactIntegerMax && i <= ExactIntegerMax)
                check(worksheet_write_number(m_sheet, m_row, col, double(i), m_formats.cell));
            else
                text(col, QByteArray::number(i));
            return;
        }
        case T::Float: {
            const double d = v.toFloat();
            if (std::isfinite(d))
                check(worksheet_write_number(m_sheet, m_row, col, d, m_formats.cell));
            else
                text(col, v.toString().toUtf8());
            return;
        }
        case T::Number: {
            bool ok = false;
            const double d = v.toFloat(&ok);
            if (ok && std::isfinite(d) && !integerTooLong(v.data()))
                check(worksheet_write_number(m_sheet, m_row, col, d, m_formats.cell));
            else
                text(col, ExportFile::utf8(v, m_scratch));
            return;
        }
        case T::DateTime: {
            const QDateTime dt = v.toDateTime();
            const QDate d = dt.date();
            const QTime t = dt.time();
            if (d.year() < 1900 || d.year() > 9999) {
                text(col, v.toString().toUtf8());
                return;
            }
            lxw_datetime x{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
            check(worksheet_write_datetime(m_sheet, m_row, col, &x, m_formats.date));
            return;
        }
        case T::Text:
        case T::Bytes:
            text(col, ExportFile::utf8(v, m_scratch));
            return;
        }
    }

    lxw_workbook* m_book;
    const Formats& m_formats;
    const ExportRows& m_rows;
    qint64 m_sheetRows;
    lxw_worksheet* m_sheet = nullptr;
    lxw_row_t m_row = 0;
    lxw_row_t m_filled = 0;
    std::vector<lxw_row_t> m_lastRows;
    lxw_error m_error = LXW_NO_ERROR;
    QByteArray m_text;
    QByteArray m_scratch;
};

} // namespace

QString TExport01::ExportExcel(db::Dataset& dataset, ExportOptions& o)
{
    return guardedExport([&]() -> QString {
        ExportRows rows(dataset, o.fields, o.uniqueCount, o.recordLimit, o.numberColumn, o.startNumber, o.control);
        QString error;
        if (!rows.mapColumns(error))
            return error;
        o.fileName = ExcelFileName(o.fileName);
        if (!o.overwrite && QFileInfo::exists(o.fileName))
            return existingFileMessage(o.fileName);

        // The workbook is built in the new file of an atomic replace, which the library writes by name.
        platform::AtomicFile file(o.fileName, platform::FileMode::Document);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("%1: %2").arg(o.fileName, file.errorString());
        const QString tempPath = file.temporaryPath();

        Workbook book(tempPath, QFileInfo(o.fileName).absolutePath());
        if (!book.get())
            return excelError(LXW_ERROR_CREATING_XLSX_FILE);
        const bool dressed = rows.recordsUpTo(DressedRecords) < DressedRecords;
        const Formats formats(book.get(), dressed);
        SheetWriter sheets(book.get(), formats, rows, o.sheetRows);
        sheets.startSheet(o.title.toUtf8());
        while (sheets.error() == LXW_NO_ERROR && rows.next())
            sheets.writeRecord();
        if (rows.cancelled())
            return cancelledMessage();
        if (sheets.error() != LXW_NO_ERROR)
            return excelError(sheets.error());
        if (const lxw_error e = book.close(); e != LXW_NO_ERROR)
            return excelError(e);
        if (!workbookComplete(tempPath, sheets.lastRows()))
            return excelError(LXW_ERROR_ZIP_FILE_OPERATION);
        if (!file.commit())
            return QStringLiteral("%1: %2").arg(o.fileName, file.errorString());
        return QString();
    });
}

} // namespace transfer
