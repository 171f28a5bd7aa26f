/*
 * Tests FormatItems, which turns source lines into text using a format string. The part between
 * "{" and "}" is repeated for each accepted item, with "<#>" replaced by the item and "<!>" by a
 * running number, and the repeats are joined by a separator (a comma by default). Options filter
 * lines, drop duplicates, pick fields, double quotes, wrap items into lines or new frames, and set
 * the numbering. The result carries the text, the count of items used, and a refusal when a
 * setting would divide by zero.
 */
#include "tools/formatitems.h"

#include <gtest/gtest.h>

namespace {

// The default template wraps every item in single quotes and the whole list in parentheses.
const QString kDefault = QStringLiteral("({'<#>'})");

// Builds a QStringList from UTF-8 literals so each case's source fits on one line.
QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

} // namespace

TEST(FormatItems, TemplatesOptionsAndNumbering)
{
    struct Case {
        const char* why;
        QStringList source;
        QString format;
        FormatItemsOptions options;
        QString text;
        int count;
    };
    // Each options object changes only the fields its cases need; the rest keep their defaults.
    FormatItemsOptions plain;
    FormatItemsOptions dedupe;
    dedupe.deleteDuplicates = true;
    FormatItemsOptions twoPerLine;
    twoPerLine.columns = 2;
    FormatItemsOptions numberedToThree;
    numberedToThree.end = 3;
    FormatItemsOptions withoutX;
    withoutX.containText = QStringLiteral("X");
    FormatItemsOptions onlyX = withoutX;
    onlyX.contain = true;
    FormatItemsOptions secondField;
    secondField.sourceSeparator = QStringLiteral(",");
    secondField.fieldOrder = 2;
    FormatItemsOptions everyField;
    everyField.sourceSeparator = QStringLiteral(";");
    everyField.trim = true;
    FormatItemsOptions quotes;
    quotes.doubleQuotes = true;
    FormatItemsOptions numberedSeparator;
    numberedSeparator.itemSeparator = QStringLiteral("/<!>/");
    FormatItemsOptions downwards;
    downwards.begin = 10;
    downwards.step = -5;
    FormatItemsOptions splitTwo;
    splitTwo.splitAt = 2;

    // Traced results: plain numbering gives 1, 2, 3, and begin 10 with step -5 gives 10, 5, 0.
    // With trim set, blank lines and the empty field after a trailing separator give no item. An
    // item holding "<!>" or "<#>" is inserted as it is, not expanded again. splitAt 2 starts a new
    // frame after every second item, with frames joined by CR LF.
    const Case cases[] = {
        {"default template", lines({"A", "B", "B", "C"}), kDefault, plain, QStringLiteral("('A','B','B','C')"), 4},
        {"duplicates ignore the case", lines({"A", "B", "b", "C"}), kDefault, dedupe, QStringLiteral("('A','B','C')"), 3},
        {"columns end with the last item", lines({"1", "2", "3", "4"}), QStringLiteral("{<#>}"), twoPerLine,
         QStringLiteral("1,2,\r\n3,4"), 4},
        {"numbering", lines({"a", "b", "c"}), QStringLiteral("{<#>=<!>}"), plain, QStringLiteral("a=1,b=2,c=3"), 3},
        {"numbering modulo the end", lines({"a", "b", "c", "d"}), QStringLiteral("{<!><#>}"), numberedToThree,
         QStringLiteral("2a,3b,1c,2d"), 4},
        {"a negative step", lines({"a", "b", "c"}), QStringLiteral("{<!><#>}"), downwards, QStringLiteral("10a,5b,0c"), 3},
        {"the separator is numbered too", lines({"a", "b"}), QStringLiteral("{<#>}"), numberedSeparator,
         QStringLiteral("a/1/b"), 2},
        {"contain text with the flag clear drops", lines({"AX", "B", "XC"}), kDefault, withoutX, QStringLiteral("('B')"), 1},
        {"contain text with the flag set keeps", lines({"AX", "B", "XC"}), kDefault, onlyX,
         QStringLiteral("('AX','XC')"), 2},
        {"the second field of each line", lines({"1,a,x", "2,b", "3"}), kDefault, secondField,
         QStringLiteral("('a','b')"), 2},
        {"every field, trimmed, blanks dropped", lines({" a ; b ;", "", "  ", "c"}), QStringLiteral("{<#>}"),
         everyField, QStringLiteral("a,b,c"), 3},
        {"a value holding <!> is not numbered", lines({"x<!>", "<#>"}), QStringLiteral("{<#>:<!>}"), plain,
         QStringLiteral("x<!>:1,<#>:2"), 2},
        {"<#> outside the braces is filled too", lines({"a", "b"}), QStringLiteral("in ({<#>}) -- <#>"), plain,
         QStringLiteral("in (a,b) -- a,b"), 2},
        {"single quotes doubled", lines({"O'Brien"}), kDefault, quotes, QStringLiteral("('O''Brien')"), 1},
        {"a new frame after every two items", lines({"a", "b", "c", "d", "e"}), kDefault, splitTwo,
         QStringLiteral("('a','b')\r\n('c','d')\r\n('e')"), 5},
        {"nothing accepted", lines({}), kDefault, plain, QStringLiteral("()"), 0},
        {"no braces", lines({"a"}), QStringLiteral("'<#>'"), plain,
         QStringLiteral("Err>>'{' or '}' is missing in format string!"), 0},
        {"no <#>", lines({"a"}), QStringLiteral("({x})"), plain, QStringLiteral("Err>>Can't find <#> in format string!"), 0},
    };
    for (const Case& c : cases) {
        const FormattedItems out = TSQLD01::FormatItems(c.source, c.format, c.options);
        EXPECT_EQ(out.text, c.text) << c.why;
        EXPECT_EQ(out.count, c.count) << c.why;
        // Format errors come back as "Err>>" text with count 0, so refused stays None in every
        // case, the two error cases included.
        EXPECT_EQ(out.refused, FormattedItems::Refusal::None) << c.why;
    }
}

TEST(FormatItems, RefusesSettingsThatWouldDivideByZero)
{
    FormatItemsOptions endZero;
    endZero.end = 0;
    // end is only used when the format holds "<!>", so end 0 is refused only then.
    EXPECT_EQ(TSQLD01::FormatItems(lines({"a"}), QStringLiteral("{<#><!>}"), endZero).refused,
              FormattedItems::Refusal::NumberEndZero);
    // Without "<!>" the end is not used.
    EXPECT_EQ(TSQLD01::FormatItems(lines({"a"}), QStringLiteral("{<#>}"), endZero).text, QStringLiteral("a"));
    FormatItemsOptions noColumns;
    noColumns.columns = 0;
    // columns 0 is refused whatever the format, and the text stays empty.
    const FormattedItems out = TSQLD01::FormatItems(lines({"a"}), kDefault, noColumns);
    EXPECT_EQ(out.refused, FormattedItems::Refusal::NoColumns);
    EXPECT_TRUE(out.text.isEmpty());
}
