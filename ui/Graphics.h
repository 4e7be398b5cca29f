#pragma once

// Colours and fonts as a layout names them, and their Qt counterparts.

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
