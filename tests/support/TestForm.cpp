/*
 * A form read from a layout, whose button handler counts clicks and whose grid handlers do
 * nothing.
 */
#include "tests/support/TestForm.h"

#include "ui/Application.h"
#include "ui/FormReader.h"

TTestForm::TTestForm(TComponent* owner, const QString& layout)
    : TForm1Names(owner) {
    RegisterNames();
    TFormReader(*this).Read(layout);
}

void TTestForm::Add_CityClick(TObject*) {
    ++Clicks;
    if (OnAddCity)
        OnAddCity();
}

void TTestForm::StringGrid1DrawCell(TObject*, int, int, const TRect&, TGridDrawState) {}

void TTestForm::StringGrid1TopLeftChanged(TObject*) {}

void TTestForm::StringGrid1CellActivate(TObject*) {}

void OpenStartupReport() {
    // Its type tells CreateForm which form to make; the pointer itself is not used afterwards.
    TLayoutForm<kMissingHandler>* form = nullptr;
    Application->CreateForm(form);
}
