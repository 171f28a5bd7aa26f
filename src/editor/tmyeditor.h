#pragma once
// The worksheet's editor: one per sheet, an editor control that also remembers the script file its
// text came from, so that saving writes the file back in the shape it was found in.
#include "editor/tskyedit.h"

struct ColorScheme;

class TmyEditor : public TSkyEdit {
    Q_OBJECT
public:
    explicit TmyEditor(QWidget* parent = nullptr);

    // The scheme's background, current-line band and editor font (the token colours live in the parser).
    void ApplyScheme(const ColorScheme& scheme);

    // The script file of the text: its path (empty for a text never loaded or saved), its line end
    // as found (LF for a new file) and whether it opened with a UTF-8 byte-order mark.
    struct ScriptFile {
        QString path;
        QByteArray lineEnd = "\n";
        bool bom = false;
    };
    const ScriptFile& Script() const { return m_script; }

    // Reads a script as the text: UTF-8 (a byte-order mark is skipped and remembered), or, when the
    // bytes are not UTF-8, the legacy code page `page`; `legacy` tells which. Line ends of any kind.
    // False, with "<path>: <reason>" in `error`, when the file cannot be read; the text stays.
    bool LoadScript(const QString& path, platform::LegacyCodePage page, QString* error, bool* legacy = nullptr);
    // Writes the text to `path` as UTF-8 with the line end (and byte-order mark) of the script it was
    // loaded from, else LF; the path becomes the script's.
    bool SaveScript(const QString& path, QString* error);

private:
    ScriptFile m_script;
};
