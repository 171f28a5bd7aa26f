#pragma once
// The export writers: the records of an open dataset as separated text (or an editor's text), an HTML
// page, a spreadsheet workbook or an XML rowset. Each writes to a temporary file beside the target and
// renames it only when complete, so a failed or cancelled export leaves any old file as it was.
//
//   transfer::ExportOptions o;
//   o.fileName = "/home/me/emp.csv";
//   o.separator = ",";
//   o.replacer = "\"<F>\"";
//   QString error = transfer::TExport01::ExportText(query, o);   // empty on success
#include "platform/codec.h"
#include "transfer/exportrows.h"

#include <QString>
#include <QStringList>

namespace db {
class Dataset;
}

namespace transfer {

enum class ExportEncoding { Utf8, Gbk, Big5 };

struct ExportOptions {
    QString fileName;
    QString title;                 // empty: no title
    QString separator = QStringLiteral(",");
    // What a separator inside a value becomes. One holding "<F>" (any case) quotes such values instead.
    QString replacer = QStringLiteral("\"<F>\"");
    qint64 startNumber = 1;
    int uniqueCount = 0;
    qint64 recordLimit = -1;       // -1 all, 0 title and header only
    bool numberColumn = false;
    ExportEncoding encoding = ExportEncoding::Utf8; // text and HTML files
    bool overwrite = false;        // replace an existing file; otherwise its existence is an error
    QStringList fields;            // output columns in order; empty means every field
    qint64 sheetRows = 1048576;    // rows a worksheet holds before the export goes on in the next one
    ExportControl control;
};

class TExport01 {
public:
    // Each returns an empty text on success, else the message of the failure; a cancelled export
    // returns cancelledMessage(). The dataset is read from its first record; its cursor is not moved.

    // Separated text. A separator holding "#9" means TAB. With `editorText` the lines go into that text
    // (after two empty lines when it holds text already) and no file is written.
    static QString ExportText(db::Dataset& dataset, const ExportOptions& options, QString* editorText = nullptr);
    static QString ExportHtml(db::Dataset& dataset, const ExportOptions& options);
    // A .xlsx workbook; `options.fileName` is changed to the name actually written.
    static QString ExportExcel(db::Dataset& dataset, ExportOptions& options);
    // Every field and record as an ADO rowset XML file; the row-model options do not apply.
    static QString ExportXml(db::Dataset& dataset, const ExportOptions& options);

    // The name a workbook is written under: the given one with the extension ".xlsx".
    static QString ExcelFileName(const QString& fileName);
    static QString cancelledMessage();
};

} // namespace transfer
