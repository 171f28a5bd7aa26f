#pragma once
// Translates a window's captions and hints from the language table, by component name.
#include "app/language.h"

#include <QString>

class QObject;
class QWidget;

// Translates `window` with the current table and language; its section is its objectName
// ("fmsql", "fmlogin", ...).
void TranslateForm(QWidget* window);

// Gives every component of `window` whose table key (objectName + ".caption") has a text in
// language `number` that text as its visible caption and as its tool tip: buttons, labels,
// group boxes, actions, menus and tab pages. Child windows (MDI children, dialogs) are left to
// their own sections. Returns false when the table is empty.
bool TranslateForm(QObject* window, const LanguageTable& table, int number, const QString& section);
