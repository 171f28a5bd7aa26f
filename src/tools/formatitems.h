#pragma once
// Turns a list of values into one formatted text, such as an SQL list ('A','B','C') built from lines
// pasted from a spreadsheet. A format string "({'<#>'})" holds the item template between its first
// "{" and "}" (with "<#>" where the value goes) and a frame around it; "<!>" in an item or its
// separator becomes an automatic number.
//
//     FormatItemsOptions options;                  // the defaults of the Format String window
//     options.deleteDuplicates = true;
//     const FormattedItems out = TSQLD01::FormatItems({"A", "B", "b"}, "({'<#>'})", options);
//     // out.text == "('A','B')", out.count == 2
#include "base/tsqld01.h"

#include <QString>
#include <QStringList>

struct FormatItemsOptions {
    QString itemSeparator = QStringLiteral(",");
    QString sourceSeparator; // splits each source line into fields; empty: the line is one field
    QString containText;
    int fieldOrder = 0;      // 0: every field of a line; k: only its k-th field
    int columns = -1;        // a line break after every this many items; -1: none
    int fieldNumber = 500;   // the most fields split from one line
    qint64 begin = 1;        // the automatic number: begin + step * p, or with an end other than -1
    qint64 end = -1;         // begin + ((begin + step * p) mod end)
    qint64 step = 1;
    bool deleteDuplicates = false; // equal items ignoring the case of a-z are kept once
    bool trim = false;             // trim split fields and drop blank items
    bool contain = false;          // with a contain text: keep only items holding it (else drop them)
    // Beyond the window's original options:
    bool doubleQuotes = false;     // O'Brien becomes O''Brien, for SQL string literals
    int splitAt = 0;               // > 0: a new frame after this many items (Oracle allows 1,000 in an IN list)
};

struct FormattedItems {
    QString text;  // the result, or "Err>>..." for a format string without "{", "}" or "<#>"
    int count = 0; // accepted items
    // Settings that cannot be used (they would divide by zero): nothing is formatted.
    enum class Refusal { None, NumberEndZero, NoColumns };
    Refusal refused = Refusal::None;
};

namespace TSQLD01 {

FormattedItems FormatItems(const QStringList& sourceLines, const QString& formatString,
                           const FormatItemsOptions& options);

} // namespace TSQLD01
