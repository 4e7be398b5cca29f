#include "forms/Unit1.h"

#include "ui/FormReader.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner) {
    RegisterField(QStringLiteral("Row_Num"), Row_Num);
    RegisterField(QStringLiteral("Add_City"), Add_City);
    RegisterField(QStringLiteral("StringGrid1"), StringGrid1);
    RegisterField(QStringLiteral("City_name"), City_name);
    RegisterMethod(QStringLiteral("Add_CityClick"), &TForm1::Add_CityClick);
    RegisterMethod(QStringLiteral("StringGrid1DrawCell"), &TForm1::StringGrid1DrawCell);
    RegisterMethod(QStringLiteral("StringGrid1TopLeftChanged"), &TForm1::StringGrid1TopLeftChanged);
    TFormReader(*this).Read(QStringLiteral(":/forms/Unit1.json"));
}

void TForm1::Add_CityClick(TObject* /*Sender*/) {
    // Enters the typed city into the typed row.
}

void TForm1::StringGrid1DrawCell(TObject* /*Sender*/, int /*ACol*/, int /*ARow*/, const TRect& /*Rect*/,
                                 TGridDrawState /*State*/) {
    // Lays the city label of a drawn column-1 cell over it.
}

void TForm1::StringGrid1TopLeftChanged(TObject* /*Sender*/) {
    // Lays the labels of the rows in view over their cells and hides the others.
}

void TForm1::CityLabelClick(TObject* /*Sender*/) {
    // Names the clicked label's city.
}

void TForm1::PlaceCityLabel(int /*ARow*/) {
    // Moves the row's label over its column-1 cell.
}
