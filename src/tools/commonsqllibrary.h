#pragma once
// The personal SQL library behind the Common SQL window: code texts filed by title (a section of a key
// document) and function (a key in it), kept in one file. The first section of the file is an anchor
// ("commonsql", key "function") that is written when the first entry goes into an empty library.
//
//     CommonSqlLibrary library;
//     if (!library.load(path))                 // a failed load leaves the library read-only:
//         ShowError(library.lastError());      // nothing is ever saved over a file we could not read
//     library.put("Sessions", "Locks", code, &error);
//     for (const auto& title : library.titles()) ...   // one pass over the document, sorted
//     library.save(&error);                    // atomically, only when modified
#include "base/ttools01.h"
#include "platform/codec.h"

#include <QString>
#include <QStringList>

class CommonSqlLibrary {
public:
    struct Function {
        QString name;
        QString code;
    };
    struct Title {
        QString name;
        QList<Function> functions;
    };

    // The anchor section: no title may take its name.
    static const QString AnchorSection;

    // Reads `path`, creating an empty file when it is missing. On failure (unreadable, or bytes that
    // are not text, which a save would not give back) the library is empty and read-only, and
    // lastError() says why.
    bool load(const QString& path, platform::LegacyCodePage page = platform::LegacyCodePage::Gbk);
    // Adds another library file's entries that this one lacks (a title and function already here
    // keeps its code); returns how many were added, or -1 with lastError() set.
    int import(const QString& path, platform::LegacyCodePage page, int* skipped = nullptr);

    QString path() const { return m_path; }
    bool isEmpty() const { return m_doc.isEmpty(); }
    bool isModified() const { return m_modified; }
    // True after a failed load: save() refuses until a good load or saveAs().
    bool isReadOnly() const { return m_readOnly; }
    QString lastError() const { return m_lastError; }

    // Every title (sorted without case) with its functions (sorted likewise), each title and each
    // function once: a repeated one is out of reach of a reader of the file and is not listed.
    QList<Title> titles() const;
    // The code of a function, and whether it is there.
    bool contains(const QString& title, const QString& function) const;
    QString code(const QString& title, const QString& function) const;

    // Stores code under title and function, replacing what is there; writes the anchor first into an
    // empty library. Refuses names the file cannot hold and a title equal to the anchor section.
    bool put(const QString& title, const QString& function, const QString& code, QString* error);
    // Removes a function, or a whole title.
    bool removeFunction(const QString& title, const QString& function, QString* error);
    bool removeTitle(const QString& title, QString* error);

    // Writes the file atomically when modified (and not read-only).
    bool save(QString* error);
    // Writes the library to another file, which it then is (read-only no more).
    bool saveAs(const QString& path, QString* error);

    const KeyDocument& document() const { return m_doc; }

private:
    bool refuseName(const QString& title, const QString& function, QString* error) const;

    KeyDocument m_doc;
    QString m_path;
    QString m_lastError;
    bool m_modified = false;
    bool m_readOnly = false;
};
