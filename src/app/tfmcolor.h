#pragma once
// The "Color and Fonts" window: a swatch and a "..." button for each colour of the scheme, the
// current-line check box, the editor and grid font buttons, and "&Default", a dark preset, "&OK" and
// "&Cancel". OK, Default and the dark preset store the scheme in the settings; every button then hands
// it to `applied`, which renews the scheme stamp and has every open worksheet apply it.
//
//     Tfmcolor window(main.colorScheme(), main.settingsDocument(), DefaultSchemeFonts(main.font()),
//                     [&main] { main.schemeChanged(); }, parent);
//     window.exec();
#include "base/ttools01.h"
#include "editor/colorscheme.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class QCheckBox;
class QFont;
class QFrame;
class QPushButton;

// The default fonts: the system's fixed-pitch font for the editor (or Noto Sans Mono CJK when the system
// names none that is fixed-pitch), the window's font for the grid.
SchemeFonts DefaultSchemeFonts(const QFont& windowFont);
// Whether every character of `font` takes the same width.
bool IsFixedPitch(const QFont& font);

class Tfmcolor : public QDialog {
    Q_OBJECT
public:
    // The entries the window shows, by their swatch's object name.
    enum Entry { Keyword, Normal, Punctuation, Number, String, Background, Comment, CurrentLine,
                 GridFont, GridBackground, GridSelected, GridOdd, GridEven, EntryCount };

    Tfmcolor(ColorScheme& scheme, KeyDocument& settings, const SchemeFonts& defaults, std::function<void()> applied,
             QWidget* parent = nullptr);

    // The colour and font dialogs (tests answer them): nullopt is a cancelled dialog.
    std::function<std::optional<QColor>(const QColor& initial)> pickColor;
    std::function<std::optional<QFont>(const QFont& initial)> pickFont;

    SkyColor swatch(Entry entry) const { return m_values[entry]; }
    void chooseColor(Entry entry);
    void chooseFont(QPushButton* button);
    // The scheme as the window shows it now.
    ColorScheme shownScheme() const;

    QCheckBox* ckcurl = nullptr;
    QPushButton* btedfont = nullptr;
    QPushButton* btgdfont = nullptr;
    QPushButton* btdefault = nullptr;
    QPushButton* btdark = nullptr;
    QPushButton* btok = nullptr;
    QPushButton* btcancel = nullptr;

private:
    void show(const ColorScheme& scheme);
    void paintSwatch(Entry entry);
    void finish(const std::optional<ColorScheme>& chosen);
    static void setButtonFont(QPushButton* button, const QFont& font);

    ColorScheme& m_scheme;
    KeyDocument& m_settings;
    SchemeFonts m_defaults;
    std::function<void()> m_applied;
    SkyColor m_values[EntryCount] = {};
    QFrame* m_swatches[EntryCount] = {};
};
