#pragma once
// How one token class is drawn: colours, font style and a display name. Colours are the system's
// colour integers (BGR; negative values name system colours) and are converted only when painting.
#include <QString>

using SkyColor = qint32;

// System colours named by their index, as the settings store them.
inline constexpr SkyColor SkyColorWindow = SkyColor(0xFF000005);
inline constexpr SkyColor SkyColorWindowText = SkyColor(0xFF000008);
// "No colour".
inline constexpr SkyColor SkyColorNone = SkyColor(0x1FFFFFFF);

enum SkyFontStyle : quint8 {
    SkyStyleBold = 1,
    SkyStyleItalic = 2,
    SkyStyleUnderline = 4,
    SkyStyleStrikeOut = 8,
};

class TSkySyntaxAttr {
public:
    explicit TSkySyntaxAttr(const QString& name = QString()) : m_name(name) {}

    // Copies all six properties.
    void Assign(const TSkySyntaxAttr& other) { *this = other; }

    bool UseDefBkgColor() const { return m_useDefBkgColor; }
    void SetUseDefBkgColor(bool on) { m_useDefBkgColor = on; }
    bool UseDefFrgColor() const { return m_useDefFrgColor; }
    void SetUseDefFrgColor(bool on) { m_useDefFrgColor = on; }
    SkyColor BkgColor() const { return m_bkgColor; }
    void SetBkgColor(SkyColor c) { m_bkgColor = c; }
    SkyColor FrgColor() const { return m_frgColor; }
    void SetFrgColor(SkyColor c) { m_frgColor = c; }
    quint8 Style() const { return m_style; }
    void SetStyle(quint8 style) { m_style = style; }
    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    bool operator==(const TSkySyntaxAttr&) const = default;

private:
    bool m_useDefBkgColor = false;
    bool m_useDefFrgColor = false;
    SkyColor m_bkgColor = SkyColorWindow;
    SkyColor m_frgColor = SkyColorWindowText;
    quint8 m_style = 0;
    QString m_name;
};
