/*
 * Keeps a language description's derived lookup state in step with its settings and classifies
 * tokens with it. Word lists are sorted under the case rule and built into a word table. Comment
 * markers are folded into upper-case byte keys, and their first characters in both cases form a
 * head set. Setters that touch words or markers refresh the longest key, and word or alphabet
 * changes refresh the punctuation-word flag. classifyAscii tries one-character classes, line
 * comment markers, block openers, word lists and delimiters in that order; ClassifyToken feeds it
 * a QString's UTF-8 bytes and stores the attribute for CurrentAttr.
 */
#include "editor/skyparser.h"

#include <algorithm>

namespace {

// Upper-cases "a" to "z" only, as every case-insensitive comparison of the editor does.
QByteArray foldKey(const QString& text)
{
    // Works on the UTF-8 bytes. Bytes of a multibyte sequence are 0x80 or above and never fall in
    // a..z, so only ASCII letters change: "rem" and "Rem" both give "REM".
    QByteArray key = text.toUtf8();
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return key;
}

// Orders by folded bytes, so "Begin" and "BEGIN" compare equal and neither is less than the other.
bool lessFolded(const QString& a, const QString& b) { return foldKey(a) < foldKey(b); }

// A sorted list without duplicates under the given case rule.
QStringList sortedList(const QStringList& list, bool caseSensitive)
{
    // Case-sensitive lists are sorted by QString's own order and lose exact duplicates only.
    // Otherwise stable_sort keeps entries that fold alike in their input order, and unique keeps
    // the first of each run, so {"Begin", "end", "BEGIN"} becomes {"Begin", "end"}.
    QStringList out = list;
    if (caseSensitive) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    } else {
        std::stable_sort(out.begin(), out.end(), lessFolded);
        out.erase(std::unique(out.begin(), out.end(),
                              [](const QString& a, const QString& b) { return foldKey(a) == foldKey(b); }),
                  out.end());
    }
    return out;
}

// Only `text` is folded here, because `key` already is. The lengths must agree first, so the key
// "REM" matches the token "rem" but not "remark".
bool equalsFolded(const QByteArray& key, const char* text, qsizetype length)
{
    if (key.size() != length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c != key[i])
            return false;
    }
    return true;
}

// Each non-empty marker adds its first character in both cases, so "rem" adds "rR" and "--" adds
// "--". classifyAscii looks up a token's first byte in the resulting set.
QString headsOf(const QStringList& markers)
{
    QString heads;
    for (const QString& m : markers)
        if (!m.isEmpty())
            heads += m.left(1).toLower() + m.left(1).toUpper();
    return heads;
}

} // namespace

TCustomSkyParser::TCustomSkyParser()
{
    // One name per SkyAttrId, in the same order, so names[i] labels m_attrs[i].
    static const char* const names[SkyAttrCount] = {
        "Normal Text", "Comment", "Delimiter", "Macro", "String", "Character", "Space", "HotLink",
        "Binary Numbers", "Octonary Numbers", "Decimal Number", "Hex Number", "Float Number",
        "Word List 1", "Word List 2", "Word List 3", "Word List 4",
        "Word List 5", "Word List 6", "Word List 7", "Word List 8",
    };
    for (int i = 0; i < SkyAttrCount; ++i)
        m_attrs[size_t(i)].SetName(QString::fromLatin1(names[i]));
    // Until they are set otherwise, bases 1 to 3 accept decimal digits and base 4 accepts
    // hexadecimal digits. rebuildWords runs last, so the longest key and the punctuation flag
    // start in step with the empty word lists.
    for (int base = 1; base <= 3; ++base)
        SetIntChars(base, QStringLiteral("0123456789"));
    SetIntChars(4, QStringLiteral("0123456789abcdefABCDEF"));
    SetAlphabetChars(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"));
    rebuildWords();
}

void TCustomSkyParser::setChars(QString& chars, SkyCharSet& set, const QString& value)
{
    chars = value;
    set.assign(value);
}

void TCustomSkyParser::SetCaseSensitive(bool on)
{
    // Every list is sorted again under the new rule. Words dropped as case-insensitive duplicates
    // do not come back when case sensitivity is switched on again.
    m_caseSensitive = on;
    for (QStringList& words : m_words)
        words = sortedList(words, on);
    rebuildWords();
}

void TCustomSkyParser::SetLineComments(const QStringList& list)
{
    // Line comment markers are sorted and deduplicated without regard to case, and their keys
    // follow that order. The head set holds both kinds of marker, so it is rebuilt from both lists
    // here and in SetBlockCommentOns.
    m_lineComments = sortedList(list, false);
    m_lineCommentKeys.clear();
    for (const QString& marker : m_lineComments)
        m_lineCommentKeys.push_back(foldKey(marker));
    m_markerHeads.assign(headsOf(m_lineComments) + headsOf(m_blockCommentOns));
    updateLongestKey();
}

void TCustomSkyParser::SetBlockCommentOns(const QStringList& list)
{
    // Block openers keep their given order and duplicates, so the blockIndex that classifyAscii
    // reports is the opener's position in BlockCommentOns.
    m_blockCommentOns = list;
    m_blockOnKeys.clear();
    for (const QString& marker : m_blockCommentOns)
        m_blockOnKeys.push_back(foldKey(marker));
    m_markerHeads.assign(headsOf(m_lineComments) + headsOf(m_blockCommentOns));
    updateLongestKey();
}

void TCustomSkyParser::SetWords(int list, const QStringList& words)
{
    // `list` counts from 1, so Words_1 is stored in m_words[0].
    m_words[size_t(list - 1)] = sortedList(words, m_caseSensitive);
    rebuildWords();
}

void TCustomSkyParser::SetFileExtentions(const QStringList& list) { m_fileExtentions = sortedList(list, false); }

void TCustomSkyParser::rebuildWords()
{
    // The table is built before updateLongestKey reads its maxLength. Both derived values depend
    // on the words, so every word change goes through here.
    m_wordTable.build(m_words.data(), 8, m_caseSensitive);
    updateLongestKey();
    updatePunctuationWord();
}

void TCustomSkyParser::SetAlphabetChars(const QString& chars)
{
    setChars(m_alphabetChars, m_alphabetSet, chars);
    // The alphabet decides which characters count as punctuation, so a word such as "_" becomes a
    // punctuation word once '_' is taken out of the alphabet.
    updatePunctuationWord();
}

void TCustomSkyParser::updatePunctuationWord()
{
    // A character counts when its code is 33..126, it is not a digit and it is not in the
    // alphabet. ":=" qualifies, "a:" does not, and empty words are passed over.
    auto punctuation = [this](QChar c) {
        const char16_t u = c.unicode();
        return u >= 33 && u <= 126 && !(u >= '0' && u <= '9') && !m_alphabetSet.contains(u);
    };
    m_punctuationWord = false;
    for (const QStringList& list : m_words)
        for (const QString& word : list)
            if (!word.isEmpty() && std::all_of(word.begin(), word.end(), punctuation))
                m_punctuationWord = true;
}

SkyAttrId TCustomSkyParser::attrOfClass(int tokenClass)
{
    // Both comment classes share one attribute. Classes 20..27 map by offset, so 22 gives Words3.
    // Escape, macro-wrap and any unknown class fall to NormalText.
    switch (tokenClass) {
    case SkyClassLineComment:
    case SkyClassBlockComment:
        return SkyAttrId::Comments;
    case SkyClassDelimiter:
        return SkyAttrId::Delimiters;
    case SkyClassMacro:
        return SkyAttrId::Macros;
    case SkyClassString:
        return SkyAttrId::Strings;
    case SkyClassChar:
        return SkyAttrId::Char;
    default:
        if (tokenClass >= SkyClassWords1 && tokenClass < SkyClassWords1 + 8)
            return SkyAttrId(int(SkyAttrId::Words1) + tokenClass - SkyClassWords1);
        return SkyAttrId::NormalText;
    }
}

bool TCustomSkyParser::isSpecialHead(unsigned char c) const
{
    // codeOf gives -1 for a null or non-ASCII property, and no byte 0..255 equals -1, so an unset
    // property matches nothing.
    return int(c) == codeOf(m_escapeChar) || int(c) == codeOf(m_macroWrapChar) || int(c) == codeOf(m_characters)
        || m_macroSet.contains(c) || m_stringSet.contains(c) || m_markerHeads.contains(c) || m_wordTable.hasHead(c);
}

void TCustomSkyParser::updateLongestKey()
{
    // The longest key is at least 1 even with no words or markers, so a one-character token is
    // never beyond the limit.
    m_longestKey = std::max<qsizetype>(m_wordTable.maxLength(), 1);
    for (const auto* keys : {&m_lineCommentKeys, &m_blockOnKeys})
        for (const QByteArray& key : *keys)
            m_longestKey = std::max(m_longestKey, key.size());
}

int TCustomSkyParser::classifyAscii(const char* text, qsizetype length, int& blockIndex, SkyAttrId& attr) const
{
    // Every path except a block-opener match leaves blockIndex at -1.
    blockIndex = -1;
    if (length > 1 && !m_markerHeads.contains(text[0])) {
        // Most tokens: no one-character class and no comment marker can match, only a word.
        const int list = m_wordTable.find(text, length);
        attr = list >= 0 ? SkyAttrId(int(SkyAttrId::Words1) + list) : SkyAttrId::NormalText;
        return list >= 0 ? SkyClassWords1 + list : SkyClassNormal;
    }
    int cls = -1;
    if (length == 0) {
        cls = SkyClassNormal;
    } else if (length == 1) {
        // The cast to unsigned char turns bytes 128..255 into 128..255 rather than negative
        // values, so they never equal a codeOf result.
        const int c = static_cast<unsigned char>(text[0]);
        if (c == codeOf(m_escapeChar))
            cls = SkyClassEscape;
        else if (c == codeOf(m_macroWrapChar))
            cls = SkyClassMacroWrap;
        else if (c == codeOf(m_characters))
            cls = SkyClassChar;
        else if (m_macroSet.contains(text[0]))
            cls = SkyClassMacro;
        else if (m_stringSet.contains(text[0]))
            cls = SkyClassString;
    }
    // The order of checks sets priority. One-character classes beat comment markers, and a line
    // comment marker beats an equal block opener. A listed word beats a delimiter, so a delimiter
    // character that is also listed as a word is coloured as that word.
    const bool markerHead = length > 0 && m_markerHeads.contains(text[0]);
    if (cls < 0 && markerHead) {
        for (const QByteArray& key : m_lineCommentKeys) {
            if (equalsFolded(key, text, length)) {
                cls = SkyClassLineComment;
                break;
            }
        }
    }
    if (cls < 0 && markerHead) {
        for (size_t i = 0; i < m_blockOnKeys.size(); ++i) {
            if (equalsFolded(m_blockOnKeys[i], text, length)) {
                cls = SkyClassBlockComment;
                blockIndex = int(i);
                break;
            }
        }
    }
    if (cls < 0) {
        const int list = m_wordTable.find(text, length);
        if (list >= 0)
            cls = SkyClassWords1 + list;
    }
    if (cls < 0 && length == 1 && m_delimiterSet.contains(text[0]))
        cls = SkyClassDelimiter;
    if (cls < 0)
        cls = SkyClassNormal;
    attr = attrOfClass(cls);
    return cls;
}

int TCustomSkyParser::ClassifyToken(const QString& token, int& blockIndex)
{
    // A single character of code 128 or more is not a one-byte token; its UTF-8 form is longer.
    const QByteArray bytes = token.toUtf8();
    // Writes the attribute into m_currentAttr, which CurrentAttr reads until the next call.
    return classifyAscii(bytes.constData(), bytes.size(), blockIndex, m_currentAttr);
}
