#pragma once
// Readers for what the export writers produce, written from the formats' own rules rather than from the
// writers: an RFC 4180 CSV reader, and an .xlsx reader that opens the zip and reads the worksheet XML.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Records of separated text: quoted fields may hold separators, quotes ("" is one) and line breaks;
// records end at CR LF. False when the text breaks the format (a stray quote, an unclosed field).
bool readCsv(const QByteArray& bytes, char separator, QList<QList<QByteArray>>& records);

struct XlsxCell {
    QString type;  // "n" number, "s"/"inlineStr"/"str" text, "" blank
    QString text;  // the number's text or the string
    int style = 0; // index into the style list
};

struct XlsxSheet {
    QMap<QString, XlsxCell> cells; // by reference ("A1")
    QStringList merges;            // "A1:C2"
    QString frozenAt;              // the pane's top-left cell when frozen
    int rows = 0;                  // rows holding cells
};

struct XlsxBook {
    QList<XlsxSheet> sheets;
    QStringList numberFormats;     // the format code of each cell style ("" for General)
    QList<bool> styleHasBorder;    // per cell style
    QStringList entries;           // the zip's file names
};

// Reads a workbook; false with a message when the file is no valid workbook.
bool readXlsx(const QString& path, XlsxBook& book, QString& error);
