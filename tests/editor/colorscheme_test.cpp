// The colour and font scheme: its stored form read and written back, damaged values, and the band colour.
#include "base/tsqld01.h"
#include "editor/colorscheme.h"

#include <gtest/gtest.h>

namespace {

const SchemeFonts kFonts{QStringLiteral("Mono Default"), QStringLiteral("Window Default")};
// The fifteen comma-separated colour fields of the default scheme, compared as exact text so any
// change to the stored form shows up.
constexpr char kDefaultColorText[] =
    "16711680,0,8388736,128,255,-16777211,0,0,-16777198,-16777211,255,-16777211,8454016,-1,32768";
const QString kDefaultColors = QString::fromLatin1(kDefaultColorText);

// A null argument leaves that key out of the "Var" section entirely, which is how a case models
// settings that never held colours or fonts.
KeyDocument settings(const char* color, const char* fontinf)
{
    KeyDocument document;
    if (color)
        Ttools01::WriteValue(document, "Var", "color", QString::fromUtf8(color));
    if (fontinf)
        Ttools01::WriteValue(document, "Var", "fontinf", QString::fromUtf8(fontinf));
    return document;
}

// The baseline every expectation starts from: an empty scheme after the same reset a caller runs.
ColorScheme defaults()
{
    ColorScheme scheme;
    ResetScheme(scheme, kFonts);
    return scheme;
}

} // namespace

TEST(ColorScheme, TheDefaultSchemeIsWrittenAsTheProgramAlwaysWroteIt)
{
    KeyDocument document;
    StoreScheme(document, defaults());
    EXPECT_EQ(Ttools01::ReadValue(document, "Var", "color"), kDefaultColors);
    EXPECT_EQ(Ttools01::ReadValue(document, "Var", "fontinf"), "10,10,Mono Default,Window Default");
}

TEST(ColorScheme, EveryEntryAndBothFontsSurviveARoundTrip)
{
    // Uses values a default reset would not give: -2 for the current line, a font name whose comma
    // and quotes must not split the field, and a grid size of 200, the largest accepted (201 is
    // rejected below).
    ColorScheme scheme = DarkScheme(kFonts);
    scheme.editor.currentLine = -2;
    scheme.editorFontName = QStringLiteral("Odd, \"Quoted\" Mono");
    scheme.editorFontSize = 13;
    scheme.gridFontSize = 200;
    KeyDocument document;
    StoreScheme(document, scheme);

    ColorScheme read;
    ASSERT_TRUE(LoadScheme(document, read, kFonts));
    // Both reserved entries are always stored as 0, so only zeroed values can match what is read
    // back.
    scheme.reserved7 = scheme.reserved8 = 0; // written as 0 by design
    EXPECT_EQ(read, scheme);
}

// What each stored value gives; a failed load is followed by the reset its caller runs.
TEST(ColorScheme, LoadingDamagedAndOldValues)
{
    const struct {
        const char* color;
        const char* fontinf;
        bool loads;
        bool logged;
        // Edits the default scheme into the result this case expects; an empty lambda means the
        // defaults themselves.
        std::function<void(ColorScheme&)> expected; // applied to the default scheme
        const char* why;
    } cases[] = {
        {nullptr, "12,9,Courier New,Arial", false, false, [](ColorScheme&) {},
         "no colours: the whole scheme is the default, the fonts too"},
        {"255,0,8388736,128,255,-16777211,0,0,-16777198,-16777211,255,-16777211,8454016,-2", "12,9,Courier New,Arial",
         true, false,
         [](ColorScheme& s) {
             s.editor.keyword = 255;
             s.editor.currentLine = -2;
             s.editorFontSize = 12;
             s.editorFontName = "Courier New";
             s.gridFontSize = 9;
             s.gridFontName = "Arial";
         },
         "14 fields: written before the comment colour existed, which then is green"},
        {"255,0,8388736,128,255,-16777211,0,0,-16777198,-16777211,255,-16777211,8454016", nullptr, false, true,
         [](ColorScheme&) {}, "13 fields: the current-line entry is missing"},
        {"255,0,purple,128,255,-16777211,0,0,-16777198,-16777211,255,-16777211,8454016,-1,32768", nullptr, false, true,
         [](ColorScheme&) {}, "a field that is no number"},
        {"16777216,0,8388736,128,255,-16777211,0,0,-16777198,-16777211,255,-16777211,-16777000,5,32768", "0,201,A,B",
         true, true,
         [](ColorScheme& s) {
             s.editor.currentLine = 5;
             s.editorFontName = "A";
             s.gridFontName = "B";
         },
         "colours past FFFFFF or naming no system colour, sizes 0 and 201: defaults, logged"},
        {kDefaultColorText, "x,9,A,B", true, true, [](ColorScheme&) {},
         "a font size that is no number: both fonts are the defaults"},
        {kDefaultColorText, "12,9,,", true, false, [](ColorScheme&) {},
         "empty names: too few fields, the default fonts"},
    };
    for (const auto& c : cases) {
        ErrorLog::reset();
        const KeyDocument document = settings(c.color, c.fontinf);
        // Starting from the dark scheme means any field a load left untouched would differ from
        // the expected defaults.
        ColorScheme read = DarkScheme(kFonts); // whatever was there before
        const bool loaded = LoadScheme(document, read, kFonts);
        if (!loaded)
            ResetScheme(read, kFonts);
        ColorScheme expected = defaults();
        // Only a successful load brings the reserved entries back from the stored text; after a
        // failed load the reset values stand.
        if (loaded)
            expected.reserved7 = expected.reserved8 = 0; // read as stored
        c.expected(expected);
        EXPECT_EQ(loaded, c.loads) << c.why;
        EXPECT_EQ(read, expected) << c.why;
        // Any text in the error log counts as logged; on a mismatch the log itself is printed
        // after the case's reason.
        EXPECT_EQ(!ErrorLog::isBlank(), c.logged) << c.why << ErrorLog::text().toStdString();
        if (c.logged) {
            // Each logged message is expected to carry this key name.
            EXPECT_TRUE(ErrorLog::text().contains("usrinit_")) << c.why;
        }
    }
    // Leaves the log empty so later tests do not see messages from the last case.
    ErrorLog::reset();
}

TEST(ColorScheme, TheCurrentLineBandIsAlwaysARealColour)
{
    EditorColorScheme scheme;
    // A default editor scheme holds -1 here, which gives no band at all.
    EXPECT_EQ(CurrentLineBand(scheme), SkyColorNone) << "-1: no band";
    scheme.currentLine = 0x123456;
    EXPECT_EQ(CurrentLineBand(scheme), 0x123456);
    // -2 asks for a derived band, which must resolve to a plain colour, not a negative system
    // colour reference.
    scheme.currentLine = -2;
    EXPECT_TRUE(IsSchemeColor(CurrentLineBand(scheme)));
    EXPECT_GE(CurrentLineBand(scheme), 0) << "a plain colour, not a system colour index";
    scheme.background = 0x1E1E1E;
    const SkyColor dark = CurrentLineBand(scheme);
    // Against a 0x1E1E1E background the low byte must land strictly between 0x1E and 0x80.
    EXPECT_GT(dark & 0xFF, 0x1E) << "lighter than a dark background";
    EXPECT_LT(dark & 0xFF, 0x80) << "but still dark";
}
