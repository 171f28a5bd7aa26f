/*
 * Holds the SQL syntax profile: a fixed keyword list, a routine that sets a parser's lexical
 * rules, styles and word lists for SQL, and a routine that replaces the highlighted keywords with
 * words from a setting. ApplySqlProfile puts the keywords into lists 1 and 8 and "keyword :
 * SQLKeyWord" entries into list 7, and clears lists 2 to 6. SetHighlightedKeywords changes only
 * list 1 and falls back to whatever list 8 holds. It therefore relies on ApplySqlProfile having
 * filled list 8 first.
 */
#include "editor/sqlprofile.h"

namespace {

// All entries are lowercase ASCII, so fromLatin1 reads them unchanged; ApplySqlProfile turns case
// sensitivity off for the parser.
const char* const kSqlKeywords[] = {
    "abort", "accept", "access", "add", "admin", "after", "all", "allocate", "alter", "analyze", "and",
    "any", "archive", "archivelog", "array", "arraylen", "as", "asc", "assert", "assign", "at", "audit",
    "authorization", "avg", "backup", "base_table", "become", "before", "begin", "between", "binary_integer",
    "block", "body", "boolean", "by", "cache", "cancel", "cascade", "case", "change", "char", "char_base",
    "character", "check", "checkpoint", "close", "cluster", "clusters", "cobol", "colauth", "column",
    "columns", "comment", "commit", "compile", "compress", "connect", "constant", "constraint",
    "constraints", "contents", "continue", "controlfile", "count", "crash", "create", "current", "currval",
    "cursor", "cycle", "data_base", "database", "datafile", "date", "dba", "debugoff", "debugon", "dec",
    "decimal", "declare", "default", "definition", "delay", "delete", "delta", "desc", "digits", "disable",
    "dismount", "dispose", "distinct", "do", "double", "drop", "dump", "each", "else", "elsif", "enable",
    "end", "entry", "escape", "events", "except", "exception", "exception_init", "exceptions", "exclusive",
    "exec", "execute", "exists", "exit", "explain", "extent", "externally", "false", "fetch", "file",
    "float", "flush", "for", "force", "foreign", "form", "fortran", "found", "freelist", "freelists", "from",
    "function", "generic", "go", "goto", "grant", "group", "groups", "having", "identified", "if",
    "immediate", "in", "including", "increment", "index", "indexes", "indicator", "initial", "initrans",
    "insert", "instance", "int", "integer", "intersect", "into", "is", "key", "language", "layer", "level",
    "like", "limited", "link", "lists", "lock", "logfile", "long", "loop", "manage", "manual", "max",
    "maxdatafiles", "maxextents", "maxinstances", "maxlogfiles", "maxloghistory", "maxlogmembers",
    "maxtrans", "maxvalue", "min", "minextents", "minus", "minvalue", "mlslabel", "mod", "mode", "modify",
    "module", "mount", "natural", "new", "next", "nextval", "noarchivelog", "noaudit", "nocache",
    "nocompress", "nocycle", "nomaxvalue", "nominvalue", "none", "noorder", "noresetlogs", "normal",
    "nosort", "not", "notfound", "nowait", "null", "number", "number_base", "numeric", "of", "off",
    "offline", "old", "on", "online", "only", "open", "optimal", "option", "or", "order", "others", "out",
    "own", "package", "parallel", "partition", "pctfree", "pctincrease", "pctused", "plan", "pli",
    "positive", "pragma", "precision", "primary", "prior", "private", "privileges", "procedure", "profile",
    "public", "quota", "raise", "range", "raw", "read", "real", "record", "recover", "references",
    "referencing", "release", "remr", "rename", "resetlogs", "resource", "restricted", "return", "reuse",
    "reverse", "revoke", "role", "roles", "rollback", "row", "rowid", "rowlabel", "rownum", "rows",
    "rowtype", "run", "savepoint", "schema", "scn", "section", "segment", "select", "separate", "sequence",
    "session", "set", "share", "shared", "size", "smallint", "snapshot", "some", "sort", "space", "sql",
    "sqlbuf", "sqlcode", "sqlerrm", "sqlerror", "sqlstate", "start", "statement", "statement_id",
    "statistics", "stddev", "stop", "storage", "subtype", "successful", "sum", "switch", "synonym",
    "sysdate", "system", "tabauth", "table", "tables", "tablespace", "task", "temporary", "terminate",
    "then", "thread", "time", "to", "tracing", "transaction", "trigger", "triggers", "true", "truncate",
    "type", "uid", "under", "union", "unique", "unlimited", "until", "update", "use", "user", "using",
    "validate", "values", "varchar", "varchar2", "variance", "view", "views", "when", "whenever", "where",
    "while", "with", "work", "write", "xor",
};

} // namespace

// Builds a fresh list on each call, in the array's order, with one QString per entry.
QStringList SqlKeywords()
{
    QStringList words;
    words.reserve(int(std::size(kSqlKeywords)));
    for (const char* word : kSqlKeywords)
        words << QString::fromLatin1(word);
    return words;
}

// Sets every option the profile touches, so earlier settings of these options do not carry over;
// escape, macro wrap, character and macro symbol options get empty values.
void ApplySqlProfile(TCustomSkyParser& parser)
{
    parser.SetCaseSensitive(false);
    parser.SetEscapeChar(QChar());
    parser.SetMacroWrapChar(QChar());
    parser.SetCharacters(QChar());
    parser.SetDelimiters(QString());
    parser.SetMacroSymbols(QString());
    parser.SetLineComments({QStringLiteral("--")});
    parser.SetBlockCommentOns({QStringLiteral("/*")});
    parser.SetBlockCommentOffs({QStringLiteral("*/")});
    // Both the single and the double quote open and close strings.
    parser.SetStringChars(QStringLiteral("'\""));
    // Number bases 1 to 4 all get the same characters (decimal digits, hex letters in both cases
    // and the period) and an empty head character.
    for (int base = 1; base <= 4; ++base) {
        parser.SetIntChars(base, QStringLiteral("0123456789abcdefABCDEF."));
        parser.SetIntHeadChar(base, QChar());
    }
    parser.SetFloat_HeadChar(QChar());
    parser.SetAlphabetChars(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_#$"));
    // Every attribute has its default-colour flags switched off and its style cleared; its colours
    // are left as they were.
    for (int i = 0; i < SkyAttrCount; ++i) {
        TSkySyntaxAttr& attr = parser.Attr(SkyAttrId(i));
        attr.SetUseDefBkgColor(false);
        attr.SetUseDefFrgColor(false);
        attr.SetStyle(0);
    }
    parser.Attr(SkyAttrId::Comments).SetStyle(SkyStyleItalic);

    // List 7 pairs each keyword with a tag, for example "select : SQLKeyWord".
    const QStringList keywords = SqlKeywords();
    QStringList assistant;
    assistant.reserve(keywords.size());
    for (const QString& word : keywords)
        assistant << word + QStringLiteral(" : SQLKeyWord");
    parser.SetWords(1, keywords);
    for (int list = 2; list <= 6; ++list)
        parser.SetWords(list, {});
    parser.SetWords(7, assistant);
    // List 8 keeps the full keyword list so that SetHighlightedKeywords can restore list 1 from
    // it.
    parser.SetWords(8, keywords);
}

// Treats the setting as one word per LF-separated line.
void SetHighlightedKeywords(TCustomSkyParser& parser, const QString& settingValue)
{
    QStringList words;
    for (const QString& line : settingValue.split(QLatin1Char('\n'))) {
        QString word = line;
        // Codes up to 32 are trimmed from both ends, which also removes the CR of a CR LF line: "
        // select\r" becomes "select", and a blank line is dropped.
        while (!word.isEmpty() && word.back().unicode() <= 32)
            word.chop(1);
        while (!word.isEmpty() && word.front().unicode() <= 32)
            word.remove(0, 1);
        if (!word.isEmpty())
            words << word;
    }
    // When no word remains (an empty or all-blank setting), list 1 is restored from list 8.
    parser.SetWords(1, words.isEmpty() ? parser.Words(8) : words);
}
