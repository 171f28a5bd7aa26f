#include "editor/tmyeditor.h"

#include "editor/colorscheme.h"

TmyEditor::TmyEditor(QWidget* parent) : TSkyEdit(parent) {}

void TmyEditor::ApplyScheme(const ColorScheme& scheme)
{
    SetColor(scheme.editor.background);
    const SkyColor band = CurrentLineBand(scheme.editor);
    SetCurrHighlight(band != SkyColorNone);
    if (band != SkyColorNone)
        SetCurrBkgColor(band);
    QFont font(scheme.editorFontName, scheme.editorFontSize);
    font.setStyleHint(QFont::Monospace);
    if (this->font() != font)
        setFont(font);
}
