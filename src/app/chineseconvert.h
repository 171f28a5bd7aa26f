#pragma once
// Traditional to simplified Chinese, for the language table's "Chinese (GBK)" mode.
#include <QString>

// The text with every traditional character mapped to its simplified form. Text the converter
// cannot handle (or all text, when the conversion data is not installed) comes back unchanged.
QString Big5ToGbk(const QString& text);
