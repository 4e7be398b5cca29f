// The layout's colours mapped to the palette, and its fonts to QFont.
#include "ui/Graphics.h"

#include "ui/Names.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>

// Turns the colour names and font objects of a layout into values, and those values into Qt's. A
// colour name becomes a TColor through a name table, and its QColor is looked up in the
// application's palette at each call, so nothing here keeps a stale theme colour. A font object is
// read key by key through the rows of FontKeys into a TFont, which builds its QFont on request.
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
    // Each enumerator returns above. Getting here is undefined behaviour, so a new TColor needs
    // its own case.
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
    // The sign does not change the size here: -11 and 11 both give 11 pixels. Zero leaves QFont's
    // default, since setPixelSize needs a positive number.
    if (Height < 0)
        font.setPixelSize(-Height);
    else if (Height > 0)
        font.setPixelSize(Height);
    return font;
}

TColor TSettingValue<TColor>::Read(const TSetting& setting) {
    TColor color = clWindow;
    if (!ColorFromName(setting.Text(), color))
        setting.Fail();
    return color;
}

namespace {

using FontKey = TPropertyRow<TFont>;
const FontKey FontKeys[] = {
    {u"Name", [](TFont& font, const TSetting& key) { font.Name = key.Text(); }, "a text"},
    {u"Height", [](TFont& font, const TSetting& key) { font.Height = key.Int(); }, "a whole number"},
    {u"Charset",
     [](TFont&, const TSetting& key) {
         if (key.Text() != u"DEFAULT_CHARSET")
             key.Fail();
     },
     "\"DEFAULT_CHARSET\""},
    {u"Color",
     [](TFont&, const TSetting& key) {
         // Checked but not stored: TFont has no colour.
         if (TSettingValue<TColor>::Read(key) != clWindowText)
             key.Fail();
     },
     "\"clWindowText\""},
    {u"Style",
     [](TFont&, const TSetting& key) {
         // toArray gives an empty array for a value of another type, so isArray must be tested
         // too.
         if (!key.Value().isArray() || !key.Value().toArray().isEmpty())
             key.Fail();
     },
     "an empty list: the regular style"},
};

} // namespace

TFont TSettingValue<TFont>::Read(const TSetting& setting) {
    const QJsonObject object = setting.Value().toObject();
    if (!setting.Value().isObject() || !object.value(u"Name").isString() || !object.contains(u"Height"))
        setting.Fail();
    TFont font;
    for (auto it = object.begin(); it != object.end(); ++it)
        setting.ApplyPart(FontKeys, font, it.key(), it.value());
    return font;
}
