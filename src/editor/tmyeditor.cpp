/*
 * Applies a colour scheme to the editor, and loads and saves its script. m_script keeps the path,
 * line end and byte-order mark found on load so that SaveScript writes them back.
 */
#include "editor/tmyeditor.h"

#include "editor/colorscheme.h"
#include "platform/textfile.h"

TmyEditor::TmyEditor(QWidget* parent) : TSkyEdit(parent) {}

void TmyEditor::ApplyScheme(const ColorScheme& scheme)
{
    SetColor(scheme.editor.background);
    const SkyColor band = CurrentLineBand(scheme.editor);
    // The current-line band is turned on only when the scheme gives it a colour.
    SetCurrHighlight(band != SkyColorNone);
    if (band != SkyColorNone)
        SetCurrBkgColor(band);
    QFont font(scheme.editorFontName, scheme.editorFontSize);
    font.setStyleHint(QFont::Monospace);
    if (this->font() != font)
        setFont(font);
}

bool TmyEditor::LoadScript(const QString& path, platform::LegacyCodePage page, QString* error, bool* legacy)
{
    QByteArray bytes;
    if (!platform::readFile(path, bytes, error)) {
        if (error)
            *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    TSkyStringList::Prepared text = TSkyStringList::Prepare(std::move(bytes), true, platform::TextOrigin::Foreign, page);
    ScriptFile script;
    script.path = path;
    script.bom = text.HadBom();
    // An empty line end keeps the LF default.
    if (!text.LineEnd().isEmpty())
        script.lineEnd = text.LineEnd();
    if (legacy)
        *legacy = text.Decoding().legacy;
    LoadPrepared(std::move(text));
    // m_script is replaced only after a successful read, so a failed read leaves both text and
    // script as they were.
    m_script = script;
    return true;
}

bool TmyEditor::SaveScript(const QString& path, QString* error)
{
    if (!SaveToFile(path, error, m_script.lineEnd, m_script.bom))
        return false;
    // The path changes only when the save succeeded.
    m_script.path = path;
    return true;
}
