#pragma once

// The program's main form, TForm1, with its controls and its handlers.

#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/StringGrid.h"

// The main window. Its controls and the bindings of their events come from its layout, Unit1.json.
class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner);

    const char* ClassName() const noexcept override { return "TForm1"; }

    TEdit* Row_Num = nullptr;
    TButton* Add_City = nullptr;
    TStringGrid* StringGrid1 = nullptr;
    TEdit* City_name = nullptr;

    void Add_CityClick(TObject* Sender);
    void StringGrid1DrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
    void StringGrid1TopLeftChanged(TObject* Sender);
    void StringGrid1CellActivate(TObject* Sender);

private:
    void CityLabelClick(TObject* Sender);
    void PlaceCityLabel(int ARow);
};

extern TForm1* Form1;
