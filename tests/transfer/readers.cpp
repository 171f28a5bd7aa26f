/*
 * Reads exported files back using the formats' own rules. readCsv walks the bytes one field at a
 * time and rejects anything outside quoted-field CSV with CRLF record ends. readXlsx opens the zip
 * with minizip and lists its entries. It then reads the shared strings and styles when they are
 * present, and reads xl/worksheets/sheet1.xml, sheet2.xml and so on until one is missing. Each
 * sheet's cells resolve shared-string indexes against the list read first, so that order matters.
 */
#include "readers.h"

#include <QFile>
#include <QXmlStreamReader>
#include <minizip/unzip.h>

// Example: "1,A\r\n" gives field "1" at the separator, then "A" stops at CR; the following LF
// closes the record, giving [["1","A"]]. Empty input gives no records and true.
bool readCsv(const QByteArray& bytes, char separator, QList<QList<QByteArray>>& records)
{
    records.clear();
    QList<QByteArray> record;
    QByteArray field;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        // A field that starts with a quote runs to the next single quote, taking separators, CR
        // and LF literally.
        if (bytes[i] == '"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (bytes[i] == '"') {
                    // A doubled quote inside a quoted field is one literal quote, and the scan
                    // goes on.
                    if (i + 1 < n && bytes[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += bytes[i++];
            }
            // After the closing quote only a separator, a CR or the end may follow; text such as
            // "a"b is rejected.
            if (i < n && bytes[i] != separator && bytes[i] != '\r')
                return false;
        }
        // For a quoted field this loop stops at once. For an unquoted one, a quote or a bare LF
        // inside it breaks the format.
        while (i < n && bytes[i] != separator && bytes[i] != '\r') {
            if (bytes[i] == '"' || bytes[i] == '\n')
                return false;
            field += bytes[i++];
        }
        record << field;
        field.clear();
        if (i < n && bytes[i] == separator) {
            ++i;
            // A separator as the very last byte would start a field with no record end after it.
            if (i == n)
                return false;
            continue;
        }
        // Anything but CR LF here fails, including a last record that has no CR LF at all.
        if (i + 1 >= n || bytes[i + 1] != '\n')
            return false;
        i += 2;
        records << record;
        record.clear();
    }
    // A record is cleared right after its CR LF, so this is only false if a record was left open.
    return record.isEmpty();
}

namespace {

// Reads one named entry whole. It is true only when reading stopped at the entry's end (0) rather
// than on an error. On a failed lookup out keeps its previous bytes.
bool unzipEntry(unzFile zip, const char* name, QByteArray& out)
{
    if (unzLocateFile(zip, name, 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    out.clear();
    char buf[65536];
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
        out.append(buf, got);
    unzCloseCurrentFile(zip);
    return got == 0;
}

// Strings in the workbook format escape characters XML cannot carry as "_xHHHH_"; "_x005F_" is "_".
QString unescapeOoxml(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Example: "_x005F_" reads hex "005F" as 0x5F, gives "_", and the skip of 6 plus the
        // loop's step consumes all 7 characters. Text whose hex does not parse is copied
        // unchanged.
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

QStringList readSharedStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    QString current;
    while (!r.atEnd()) {
        r.readNext();
        // Every <t> inside one <si> is added to the same string, so rich-text runs come back as
        // one entry, which is unescaped when </si> closes.
        if (r.isStartElement() && r.name() == u"si")
            current.clear();
        else if (r.isStartElement() && r.name() == u"t")
            current += r.readElementText();
        else if (r.isEndElement() && r.name() == u"si")
            strings << unescapeOoxml(current);
    }
    return strings;
}

bool readSheet(const QByteArray& xml, const QStringList& shared, XlsxSheet& sheet)
{
    QXmlStreamReader r(xml);
    QString ref;
    XlsxCell cell;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        if (r.name() == u"row") {
            ++sheet.rows;
        } else if (r.name() == u"c") {
            // A cell's value elements come after its <c>, so each cell is stored only when the
            // next <c> begins, and the last one after the loop.
            if (!ref.isEmpty())
                sheet.cells.insert(ref, cell);
            ref = a.value(QLatin1String("r")).toString();
            // Without a t attribute a cell is numeric. The s attribute gives the style index, or 0
            // when it is absent.
            cell = XlsxCell{a.value(QLatin1String("t")).toString(), QString(), a.value(QLatin1String("s")).toInt()};
            if (cell.type.isEmpty())
                cell.type = QStringLiteral("n");
        } else if (r.name() == u"v") {
            const QString v = r.readElementText();
            // A shared-string cell's value is an index; an index out of range gives an empty text.
            cell.text = cell.type == u"s" ? shared.value(v.toInt()) : v;
        } else if (r.name() == u"t") {
            cell.text += unescapeOoxml(r.readElementText());
        } else if (r.name() == u"mergeCell") {
            sheet.merges << a.value(QLatin1String("ref")).toString();
        } else if (r.name() == u"pane" && a.value(QLatin1String("state")) == u"frozen") {
            sheet.frozenAt = a.value(QLatin1String("topLeftCell")).toString();
        }
    }
    if (!ref.isEmpty())
        sheet.cells.insert(ref, cell);
    // A cell written with a style only (a blank) has no value and no type.
    for (XlsxCell& c : sheet.cells)
        if (c.type == u"n" && c.text.isEmpty())
            c.type.clear();
    return !r.hasError();
}

void readStyles(const QByteArray& xml, XlsxBook& book)
{
    // Format id 0 maps to "" (General), and so does any id that no <numFmt> names, because value()
    // returns its default.
    QMap<int, QString> formats{{0, QString()}};
    QList<bool> borderHas;
    QXmlStreamReader r(xml);
    bool inCellXfs = false, inBorders = false, borderSeen = false;
    while (!r.atEnd()) {
        r.readNext();
        // End tags are handled before start tags, so a closing </border> records whether any child
        // of that border had a style attribute.
        if (r.isEndElement() && r.name() == u"cellXfs")
            inCellXfs = false;
        if (r.isEndElement() && r.name() == u"borders")
            inBorders = false;
        if (r.isEndElement() && r.name() == u"border" && inBorders)
            borderHas << borderSeen;
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        if (r.name() == u"numFmt")
            formats.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
        else if (r.name() == u"cellXfs")
            inCellXfs = true;
        else if (r.name() == u"borders")
            inBorders = true;
        else if (r.name() == u"border")
            borderSeen = false;
        else if (inBorders && a.hasAttribute(QLatin1String("style")))
            borderSeen = true;
        else if (inCellXfs && r.name() == u"xf") {
            // Only <xf> inside <cellXfs> counts, so list positions match the cells' s indexes. A
            // border id beyond the list counts as no border.
            book.numberFormats << formats.value(a.value(QLatin1String("numFmtId")).toInt());
            book.styleHasBorder << borderHas.value(a.value(QLatin1String("borderId")).toInt());
        }
    }
}

} // namespace

bool readXlsx(const QString& path, XlsxBook& book, QString& error)
{
    // The book is reset first, so entries and sheets from an earlier call never mix in.
    book = XlsxBook{};
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        error = QStringLiteral("not a zip file");
        return false;
    }
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
        book.entries << QString::fromUtf8(name);
    }
    QByteArray xml;
    QStringList shared;
    // The shared strings and styles are optional; a workbook without them still reads, with empty
    // strings and no style lists.
    if (unzipEntry(zip, "xl/sharedStrings.xml", xml))
        shared = readSharedStrings(xml);
    if (unzipEntry(zip, "xl/styles.xml", xml))
        readStyles(xml, book);
    // Sheets are read in numbered order and stop at the first missing number, so sheet3 is never
    // read if sheet2 is absent.
    for (int i = 1;; ++i) {
        const QByteArray name = "xl/worksheets/sheet" + QByteArray::number(i) + ".xml";
        if (!unzipEntry(zip, name.constData(), xml))
            break;
        XlsxSheet sheet;
        // One sheet with bad XML fails the whole book and names that entry in the error.
        if (!readSheet(xml, shared, sheet)) {
            error = QStringLiteral("bad XML in ") + QString::fromUtf8(name);
            unzClose(zip);
            return false;
        }
        book.sheets << sheet;
    }
    unzClose(zip);
    // A zip with no sheet1 is not a workbook: false with "no worksheet".
    if (book.sheets.isEmpty())
        error = QStringLiteral("no worksheet");
    return !book.sheets.isEmpty();
}
