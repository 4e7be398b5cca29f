#pragma once

// The program's main form, TForm1, with its controls and its handlers.

#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/StringGrid.h"

// The controls and handlers that the main form's layout, Unit1.json, names, in one list: the fields
// here, and the handlers of Form, which declares them (the main form, or the tests' stand-in for it).
template <class Form> class TForm1Names : public TForm {
public:
    TEdit* Row_Num = nullptr;
    TButton* Add_City = nullptr;
    TStringGrid* StringGrid1 = nullptr;
    TEdit* City_name = nullptr;

protected:
    using TForm::TForm;

    // Called by Form's constructor before it reads the layout, once this object is a Form.
    void RegisterNames() {
        RegisterField(QStringLiteral("Row_Num"), Row_Num);
        RegisterField(QStringLiteral("Add_City"), Add_City);
        RegisterField(QStringLiteral("StringGrid1"), StringGrid1);
        RegisterField(QStringLiteral("City_name"), City_name);
        RegisterMethod(QStringLiteral("Add_CityClick"), &Form::Add_CityClick);
        RegisterMethod(QStringLiteral("StringGrid1DrawCell"), &Form::StringGrid1DrawCell);
        RegisterMethod(QStringLiteral("StringGrid1TopLeftChanged"), &Form::StringGrid1TopLeftChanged);
        RegisterMethod(QStringLiteral("StringGrid1CellActivate"), &Form::StringGrid1CellActivate);
    }
};

// The main window. Its controls and the bindings of their events come from its layout, Unit1.json.
class TForm1 : public TForm1Names<TForm1> {
public:
    explicit TForm1(TComponent* Owner);

    const char* ClassName() const noexcept override { return "TForm1"; }

    void Add_CityClick(TObject* Sender);
    void StringGrid1DrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State);
    void StringGrid1TopLeftChanged(TObject* Sender);
    void StringGrid1CellActivate(TObject* Sender);

private:
    void CityLabelClick(TObject* Sender);
    void PlaceCityLabel(int ARow);
};

extern TForm1* Form1;
