#pragma once

// Colours and fonts as a layout names them, and their Qt counterparts.

#include "ui/Settings.h"

#include <QColor>
#include <QFont>
#include <QString>

// The system colours the layout speaks of. Each maps to a role of the application's palette, so the
// program follows the desktop's theme.
enum TColor { clWindow, clBtnFace, clWindowText, clHighlight, clHighlightText };

QColor ToQColor(TColor color);
// The colour of a layout name such as "clBtnFace"; false for an unknown name.
bool ColorFromName(const QString& name, TColor& color);

// A font as the layout gives it: a negative Height is the character height in pixels.
struct TFont {
    QString Name = QStringLiteral("MS Sans Serif");
    int Height = -11;
    QFont ToQFont() const;
};

// A colour setting: a name such as "clBtnFace".
template <> struct TSettingValue<TColor> { static TColor Read(const TSetting& setting); };
// A font setting: an object with a Name text and a whole-number Height, and optionally the only
// Charset ("DEFAULT_CHARSET"), Color ("clWindowText") and Style (an empty list: the regular style)
// that the layer draws; each key is read by a row of its own with its own rule.
template <> struct TSettingValue<TFont> { static TFont Read(const TSetting& setting); };
