#include "editor/tmyeditor.h"

TmyEditor::TmyEditor(QWidget* parent) : TSkyEdit(parent) {}
