/*
 * Publishes the editor control's settings as Qt properties, so they can be read and written by
 * name through the meta-object system, for example setProperty("TabWidth", 4).
 */
#pragma once
// The editor control with its properties published (settable by name, as the language table and
// the colour settings do). Colours are the system's colour integers.
#include "editor/tcustomskyedit.h"

// Adds no state or behaviour: every property reads and writes through getters and setters from its
// base, and colours are plain ints.
class TSkyEdit : public TCustomSkyEdit {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(int GutterColor READ GutterColor WRITE SetGutterColor)
    Q_PROPERTY(int GutterWidth READ GutterWidth WRITE SetGutterWidth)
    Q_PROPERTY(bool ShowLineNum READ ShowLineNum WRITE SetShowLineNum)
    Q_PROPERTY(QFont LineNumFont READ LineNumFont WRITE SetLineNumFont)
    Q_PROPERTY(int SelBkgColor READ SelBkgColor WRITE SetSelBkgColor)
    Q_PROPERTY(int SelFrgColor READ SelFrgColor WRITE SetSelFrgColor)
    Q_PROPERTY(bool CurrHighlight READ CurrHighlight WRITE SetCurrHighlight)
    Q_PROPERTY(int CurrBkgColor READ CurrBkgColor WRITE SetCurrBkgColor)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
    Q_PROPERTY(bool RowSelect READ RowSelect WRITE SetRowSelect)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(bool TabAsByte READ TabAsByte WRITE SetTabAsByte)
    Q_PROPERTY(int RightMargin READ RightMargin WRITE SetRightMargin)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
    explicit TSkyEdit(QWidget* parent = nullptr) : TCustomSkyEdit(parent) {}
};
