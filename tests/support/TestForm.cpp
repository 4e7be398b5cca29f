#include "tests/support/TestForm.h"

#include "ui/FormReader.h"

TTestForm::TTestForm(TComponent* owner, const QString& layout)
    : TForm(owner) {
    RegisterField(QStringLiteral("Row_Num"), Row_Num);
    RegisterField(QStringLiteral("Add_City"), Add_City);
    RegisterField(QStringLiteral("StringGrid1"), StringGrid1);
    RegisterField(QStringLiteral("City_name"), City_name);
    RegisterMethod(QStringLiteral("Add_CityClick"), &TTestForm::Add_CityClick);
    RegisterMethod(QStringLiteral("StringGrid1DrawCell"), &TTestForm::StringGrid1DrawCell);
    RegisterMethod(QStringLiteral("StringGrid1TopLeftChanged"), &TTestForm::StringGrid1TopLeftChanged);
    RegisterMethod(QStringLiteral("StringGrid1CellActivate"), &TTestForm::StringGrid1CellActivate);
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
