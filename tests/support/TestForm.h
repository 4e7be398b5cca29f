#pragma once

#include "forms/Unit1.h"

#include <QString>

#include <functional>

// A form with the main form's fields and bound handlers, read from a layout of the tests (the
// fixtures under tests/fixtures, as ":/fixtures/NAME.json") or from the program's own.
class TTestForm : public TForm1Names<TTestForm> {
public:
    TTestForm(TComponent* owner, const QString& layout);

    const char* ClassName() const noexcept override { return "TTestForm"; }

    // What the bound handlers saw, and what Add_CityClick does besides counting.
    int Clicks = 0;
    std::function<void()> OnAddCity;

    void Add_CityClick(TObject* Sender);
    void StringGrid1DrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
    void StringGrid1TopLeftChanged(TObject* Sender);
    void StringGrid1CellActivate(TObject* Sender);
};

// A test form of one layout, for Application->CreateForm, which makes forms from their owner alone.
template <const char* Layout> class TLayoutForm : public TTestForm {
public:
    explicit TLayoutForm(TComponent* owner)
        : TTestForm(owner, QString::fromLatin1(Layout)) {}
};

// A layout of the tests that binds Add_City.OnClick to a handler no form has: reading it fails.
inline constexpr char kMissingHandler[] = ":/fixtures/MissingHandler.json";

// Makes a form of kMissingHandler through the application, whose start-up report then shows.
void OpenStartupReport();
