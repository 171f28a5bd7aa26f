#pragma once
// Translates a window's captions and hints from the language table, by component name.
class QWidget;

void TranslateForm(QWidget* window);
