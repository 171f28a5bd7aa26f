#pragma once
// The language description behind syntax colouring: character classes, comment markers, string
// quotes, eight word lists and one display attribute per token class. It answers which class a
// token text belongs to; the scanning itself lives in SkyLexer.
#include "editor/skycharset.h"
#include "editor/skysyntaxattr.h"
#include "editor/skywordtable.h"

#include <QStringList>
#include <array>

// Token classes returned by ClassifyToken; 20..27 are the word lists 1..8.
enum SkyTokenClass : int {
    SkyClassNormal = 0,
    SkyClassEscape = 1,
    SkyClassMacroWrap = 2,
    SkyClassLineComment = 3,
    SkyClassBlockComment = 4,
    SkyClassDelimiter = 6,
    SkyClassMacro = 7,
    SkyClassString = 8,
    SkyClassChar = 9,
    SkyClassWords1 = 20,
};

// The parser's attributes, in the order the runs of the lexer refer to them.
enum class SkyAttrId : quint8 {
    NormalText, Comments, Delimiters, Macros, Strings, Char, Space, HotLink,
    Int1, Int2, Int3, Int4, Float,
    Words1, Words2, Words3, Words4, Words5, Words6, Words7, Words8,
};
inline constexpr int SkyAttrCount = 21;

class TCustomSkyParser {
public:
    TCustomSkyParser();
    virtual ~TCustomSkyParser() = default;

    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on);

    // Character properties; a null QChar is "none". A character of code 128 or more never matches.
    QChar EscapeChar() const { return m_escapeChar; }
    void SetEscapeChar(QChar c) { m_escapeChar = c; }
    QChar MacroWrapChar() const { return m_macroWrapChar; }
    void SetMacroWrapChar(QChar c) { m_macroWrapChar = c; }
    QChar Characters() const { return m_characters; }
    void SetCharacters(QChar c) { m_characters = c; }

    QStringList LineComments() const { return m_lineComments; }
    void SetLineComments(const QStringList& list);
    QStringList BlockCommentOns() const { return m_blockCommentOns; }
    void SetBlockCommentOns(const QStringList& list);
    QStringList BlockCommentOffs() const { return m_blockCommentOffs; }
    void SetBlockCommentOffs(const QStringList& list) { m_blockCommentOffs = list; }

    QString Delimiters() const { return m_delimiters; }
    void SetDelimiters(const QString& chars) { setChars(m_delimiters, m_delimiterSet, chars); }
    QString MacroSymbols() const { return m_macroSymbols; }
    void SetMacroSymbols(const QString& chars) { setChars(m_macroSymbols, m_macroSet, chars); }
    QString StringChars() const { return m_stringChars; }
    void SetStringChars(const QString& chars) { setChars(m_stringChars, m_stringSet, chars); }
    QString AlphabetChars() const { return m_alphabetChars; }
    void SetAlphabetChars(const QString& chars);
    QString Float_Chars() const { return m_floatChars; }
    void SetFloat_Chars(const QString& chars) { setChars(m_floatChars, m_floatSet, chars); }

    // Int_1_Chars .. Int_4_Chars: binary, octal, decimal, hexadecimal continuation characters.
    QString IntChars(int base) const { return m_intChars[base - 1]; }
    void SetIntChars(int base, const QString& chars) { setChars(m_intChars[base - 1], m_intSets[base - 1], chars); }
    // Int_1_HeadChar, Int_2_HeadChar and Int_4_HeadChar; decimals have none (index 3 is ignored).
    QChar IntHeadChar(int base) const { return m_intHeadChars[base - 1]; }
    void SetIntHeadChar(int base, QChar c) { m_intHeadChars[base - 1] = base == 3 ? QChar() : c; }
    QChar Float_HeadChar() const { return m_floatHeadChar; }
    void SetFloat_HeadChar(QChar c) { m_floatHeadChar = c; }

    // Words_1 .. Words_8 (index 1..8), kept sorted by the case rule of CaseSensitive.
    QStringList Words(int list) const { return m_words[list - 1]; }
    void SetWords(int list, const QStringList& words);

    QStringList FileExtentions() const { return m_fileExtentions; }
    void SetFileExtentions(const QStringList& list);
    QString LanguageName() const { return m_languageName; }
    void SetLanguageName(const QString& name) { m_languageName = name; }

    TSkySyntaxAttr& Attr(SkyAttrId id) { return m_attrs[size_t(id)]; }
    const TSkySyntaxAttr& Attr(SkyAttrId id) const { return m_attrs[size_t(id)]; }

    // Whole-token classification; blockIndex is the opener's index for class 4, else -1.
    int ClassifyToken(const QString& token, int& blockIndex);
    // The attribute of the class found by the last ClassifyToken.
    const TSkySyntaxAttr& CurrentAttr() const { return Attr(m_currentAttr); }
    bool IsStringChar(QChar c) const { return m_stringSet.contains(c.unicode()); }
    bool IsMacroSymbol(QChar c) const { return m_macroSet.contains(c.unicode()); }

    // For the lexer: classification of an ASCII token without touching CurrentAttr.
    int classifyAscii(const char* text, qsizetype length, int& blockIndex, SkyAttrId& attr) const;
    static SkyAttrId attrOfClass(int tokenClass);
    // Whether a token starting with this ASCII character can be anything but plain text: a
    // one-character class, the start of a comment marker or of a listed word.
    bool isSpecialHead(unsigned char c) const;
    // The length of the longest text that classifyAscii can find in a list (a word or a comment
    // marker); any longer token is plain text.
    qsizetype longestKey() const { return m_longestKey; }
    // Whether some listed word is made only of punctuation (characters 33..126 that are neither
    // digits nor letters of AlphabetChars): only then can a word hide a quote or comment marker.
    bool hasPunctuationWord() const { return m_punctuationWord; }
    const SkyCharSet& stringSet() const { return m_stringSet; }
    const SkyCharSet& macroSet() const { return m_macroSet; }
    const SkyCharSet& alphabetSet() const { return m_alphabetSet; }
    const SkyCharSet& intSet(int base) const { return m_intSets[base - 1]; }
    // A character property as a code below 128, or -1 for none.
    static int codeOf(QChar c) { return c.unicode() > 0 && c.unicode() < 128 ? c.unicode() : -1; }

private:
    void setChars(QString& chars, SkyCharSet& set, const QString& value);
    void rebuildWords();
    void updateLongestKey();
    void updatePunctuationWord();

    bool m_caseSensitive = true;
    QChar m_escapeChar, m_macroWrapChar, m_characters;
    QStringList m_lineComments, m_blockCommentOns, m_blockCommentOffs;
    QString m_delimiters, m_macroSymbols, m_stringChars, m_alphabetChars, m_floatChars;
    SkyCharSet m_delimiterSet, m_macroSet, m_stringSet, m_alphabetSet, m_floatSet;
    std::array<QString, 4> m_intChars;
    std::array<SkyCharSet, 4> m_intSets;
    std::array<QChar, 4> m_intHeadChars;
    QChar m_floatHeadChar;
    std::array<QStringList, 8> m_words;
    QStringList m_fileExtentions;
    QString m_languageName;
    std::array<TSkySyntaxAttr, SkyAttrCount> m_attrs;
    SkyAttrId m_currentAttr = SkyAttrId::NormalText;
    SkyWordTable m_wordTable;
    std::vector<QByteArray> m_lineCommentKeys; // folded, in sorted order
    std::vector<QByteArray> m_blockOnKeys;     // folded, in list order
    SkyCharSet m_markerHeads;                  // first characters of both kinds of marker, either case
    qsizetype m_longestKey = 1;
    bool m_punctuationWord = false;
};

class TSkyParser : public TCustomSkyParser {};
