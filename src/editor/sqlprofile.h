#pragma once
// The SQL language description the worksheet's parser uses, with its built-in keyword list.
#include "editor/skyparser.h"

// The 355 built-in SQL keywords, in their original order.
QStringList SqlKeywords();

// Configures a parser for SQL: "--" and "/* */" comments, ' and " strings, decimal numbers,
// identifiers with "#" and "$", and the keyword lists for highlighting and the input assistant.
void ApplySqlProfile(TCustomSkyParser& parser);

// Replaces the highlighted keywords (word list 1) by the multi-line setting value, one word a
// line; a missing or blank value restores the built-in list.
void SetHighlightedKeywords(TCustomSkyParser& parser, const QString& settingValue);
