// The layout's colours mapped to the palette, and its fonts to QFont.
#include "ui/Graphics.h"

#include "ui/Names.h"

#include <QGuiApplication>
#include <QPalette>

QColor ToQColor(TColor color) {
    const QPalette palette = QGuiApplication::palette();
    switch (color) {
    case clWindow:
        return palette.color(QPalette::Base);
    case clBtnFace:
        return palette.color(QPalette::Button);
    case clWindowText:
        return palette.color(QPalette::Text);
    case clHighlight:
        return palette.color(QPalette::Highlight);
    case clHighlightText:
        return palette.color(QPalette::HighlightedText);
    }
    Q_UNREACHABLE();
}

bool ColorFromName(const QString& name, TColor& color) {
    static const TNamedValue<TColor> names[] = {{u"clWindow", clWindow},
                                                {u"clBtnFace", clBtnFace},
                                                {u"clWindowText", clWindowText},
                                                {u"clHighlight", clHighlight},
                                                {u"clHighlightText", clHighlightText}};
    return ValueFromName(names, name, color);
}

QFont TFont::ToQFont() const {
    QFont font(Name);
    if (Height < 0)
        font.setPixelSize(-Height);
    else if (Height > 0)
        font.setPixelSize(Height);
    return font;
}
