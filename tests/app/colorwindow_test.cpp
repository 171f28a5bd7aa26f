// The "Color and Fonts" window: what each button stores and hands on, the current-line box, and the
// scheme read back at the next start.
#include "app/tfmcolor.h"
#include "app/tfmmain.h"

#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Fonts given both to ResetScheme and to each window, so reset schemes and the window use the same
// pair.
const SchemeFonts kFonts{QStringLiteral("Noto Sans Mono"), QStringLiteral("Noto Sans")};

class ColorWindow : public ::testing::Test {
protected:
    ColorWindow()
    {
        // Every test starts from a freshly reset scheme.
        testApplication();
        ResetScheme(scheme, kFonts);
    }

    std::unique_ptr<Tfmcolor> window()
    {
        // The callback counts how many times a window applies the scheme to the worksheets.
        auto w = std::make_unique<Tfmcolor>(scheme, settings, kFonts, [this] { ++applied; });
        // Colours are handed out in list order; an empty list makes the picker return nothing.
        w->pickColor = [this](const QColor&) -> std::optional<QColor> {
            if (colours.isEmpty())
                return std::nullopt;
            return colours.takeFirst();
        };
        w->pickFont = [this](const QFont&) -> std::optional<QFont> { return font; };
        return w;
    }

    // Reads a key from the "Var" section of the settings the window writes to.
    QString stored(const char* key) const { return Ttools01::ReadValue(settings, "Var", key); }

    ColorScheme scheme;
    KeyDocument settings;
    int applied = 0;
    QList<QColor> colours;
    std::optional<QFont> font;
};

} // namespace

TEST_F(ColorWindow, OkStoresTheChosenColoursAndFonts)
{
    auto w = window();
    colours = {QColor(0x11, 0x22, 0x33)};
    w->chooseColor(Tfmcolor::Keyword);
    // QColor(0x11,0x22,0x33) is stored with red in the low byte, as 0x332211, which is 3351057 in
    // decimal, the first field of "color" below.
    EXPECT_EQ(w->swatch(Tfmcolor::Keyword), 0x332211) << "stored blue-green-red";
    EXPECT_TRUE(w->ckcurl->isChecked() == false) << "the band stays off until a band colour is chosen";
    font = QFont(QStringLiteral("DejaVu Sans Mono"), 14);
    w->chooseFont(w->btedfont);
    w->btok->click();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(scheme.editor.keyword, 0x332211);
    EXPECT_EQ(scheme.editorFontName, "DejaVu Sans Mono");
    EXPECT_EQ(scheme.editorFontSize, 14);
    EXPECT_EQ(stored("color"),
              "3351057,0,8388736,128,255,-16777211,0,0,-16777198,-16777211,255,-16777211,8454016,-1,32768");
    EXPECT_EQ(stored("fontinf"), "14,10,DejaVu Sans Mono,Noto Sans");
}

// The box and the band swatch give the current-line entry: -1 off, -2 on without a colour, else the colour.
TEST_F(ColorWindow, TheCurrentLineBoxAndSwatch)
{
    // Each case fixes the current-line value before the window opens, an optional band colour, an
    // optional tick change, and the value expected after OK.
    const struct {
        SkyColor before;
        std::optional<QColor> chosen;
        std::optional<bool> tick; // set after choosing
        SkyColor stored;
    } cases[] = {
        {-1, std::nullopt, true, -2},
        {0x00FF00, std::nullopt, false, -1},
        {-1, QColor(0, 0, 0xFF), std::nullopt, 0xFF0000},
        {-2, std::nullopt, std::nullopt, -2},
    };
    for (const auto& c : cases) {
        scheme.editor.currentLine = c.before;
        // The apply counter is reset because each case builds a new window.
        applied = 0;
        auto w = window();
        EXPECT_EQ(w->ckcurl->isChecked(), c.before != -1);
        if (c.chosen) {
            colours = {*c.chosen};
            w->chooseColor(Tfmcolor::CurrentLine);
            EXPECT_TRUE(w->ckcurl->isChecked()) << "a band colour ticks the box";
        }
        if (c.tick)
            w->ckcurl->setChecked(*c.tick);
        w->btok->click();
        EXPECT_EQ(scheme.editor.currentLine, c.stored) << c.before;
        // The current-line value is the next-to-last field of the stored "color" entry.
        EXPECT_TRUE(stored("color").endsWith(QStringLiteral(",%1,32768").arg(c.stored)));
    }
}

TEST_F(ColorWindow, CancelKeepsTheSchemeDefaultAndDarkStoreTheirs)
{
    scheme.editor.keyword = 0x123456;
    auto w = window();
    colours = {QColor(1, 2, 3)};
    w->chooseColor(Tfmcolor::Background);
    w->btcancel->click();
    // Cancel still applies once, with the scheme unchanged.
    EXPECT_EQ(applied, 1) << "the worksheets apply the unchanged scheme again";
    EXPECT_EQ(scheme.editor.keyword, 0x123456);
    EXPECT_EQ(scheme.editor.background, SkyColorWindow);
    EXPECT_TRUE(settings.isEmpty()) << "Cancel writes nothing";

    window()->btdefault->click();
    ColorScheme reset;
    ResetScheme(reset, kFonts);
    EXPECT_EQ(scheme, reset);
    EXPECT_FALSE(stored("color").isEmpty()) << "the default survives a restart";

    window()->btdark->click();
    EXPECT_EQ(scheme, DarkScheme(kFonts));
    // The count includes the earlier Cancel, so Default and Dark each apply once.
    EXPECT_EQ(applied, 3);
}

TEST(ColorScheme, TheSavedSchemeIsReadAtStart)
{
    testApplication();
    ScriptedDialogs dialogs;
    TempFolder dir;
    // The saved background 1973790 is 0x1E1E1E, read back below.
    dir.write("Quillmate.ini", "#Var\r\n[color]:255,0,8388736,128,255,1973790,0,0,-16777198,-16777211,255,-16777211,"
                               "8454016,-2,32768\r\n[fontinf]:12,9,Courier New,Arial\r\n");
    Tfmmain::Options options;
    options.showSplash = false;
    Tfmmain main(dir.folder(), options);
    EXPECT_EQ(main.colorScheme().editor.keyword, 255);
    EXPECT_EQ(main.colorScheme().editor.background, 0x1E1E1E);
    EXPECT_EQ(main.colorScheme().editor.currentLine, -2);
    EXPECT_EQ(main.colorScheme().editorFontName, "Courier New");
    EXPECT_EQ(main.colorScheme().gridFontSize, 9);

    // With an empty folder there is no saved scheme, so the default fonts are used.
    TempFolder empty;
    Tfmmain fresh(empty.folder(), options);
    EXPECT_EQ(fresh.colorScheme().editorFontName, fresh.schemeFonts().editor);
    EXPECT_TRUE(IsFixedPitch(QFont(fresh.schemeFonts().editor))) << "the default editor font is fixed-pitch";
}
