#include "editor/tmyeditor.h"

#include "platform/textfile.h"

TmyEditor::TmyEditor(QWidget* parent) : TSkyEdit(parent) {}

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
    if (!text.LineEnd().isEmpty())
        script.lineEnd = text.LineEnd();
    if (legacy)
        *legacy = text.Decoding().legacy;
    LoadPrepared(std::move(text));
    m_script = script;
    return true;
}

bool TmyEditor::SaveScript(const QString& path, QString* error)
{
    if (!SaveToFile(path, error, m_script.lineEnd, m_script.bom))
        return false;
    m_script.path = path;
    return true;
}
