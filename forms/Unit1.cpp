// The handlers of the main form: adding a city, laying each city label over its cell, naming the
// city when its label is clicked, from the mouse or from the keyboard on the grid.
#include "forms/Unit1.h"

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Messages.h"
#include "core/StrToInt.h"
#include "forms/Texts.h"
#include "ui/Application.h"
#include "ui/FormReader.h"
#include "ui/Object.h"
#include "ui/StaticText.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner)
    : TForm1Names(Owner) {
    RegisterNames();
    TFormReader(*this).Read(QStringLiteral(":/forms/Unit1.json"));
}

void TForm1::Add_CityClick(TObject* /*Sender*/) {
    // Everything that can refuse the addition comes first, so a refused one leaves no trace.
    const int row = StrToInt(Row_Num->Text());
    if (row < StringGrid1->FixedRows() || row >= StringGrid1->RowCount())
        throw EListError(Format(SListIndexError, {QString::number(row)}));
    TStaticText* older = As<TStaticText>(StringGrid1->Objects(1, row));

    auto* label = new TStaticText(Application);
    // Out of view until it is laid over its cell, so it never shows at the form's corner.
    label->SetInView(false);
    label->SetCaption(City_name->Text());
    label->SetParent(StringGrid1->Parent());
    label->OnClick = [this](TObject* sender) { CityLabelClick(sender); };

    StringGrid1->SetObjects(1, row, label);
    StringGrid1->SetCells(2, row, City_name->Text());
    // The row shows one city: the older label leaves its owner's and the form's lists.
    delete older;
    PlaceCityLabel(row);
}

void TForm1::StringGrid1DrawCell(TObject* /*Sender*/, int ACol, int ARow, const TRect& /*Rect*/,
                                 TGridDrawState State) {
    if (State & gdFixed)
        return;
    if (ACol != 1)
        return;
    PlaceCityLabel(ARow);
}

void TForm1::StringGrid1TopLeftChanged(TObject* /*Sender*/) {
    for (int row = StringGrid1->FixedRows(); row < StringGrid1->RowCount(); ++row)
        PlaceCityLabel(row);
}

// The keyboard's way to a city label, which never takes the focus itself: Enter or the space bar on
// any cell of a row clicks that row's label, as the mouse clicks it. A row without one does nothing.
void TForm1::StringGrid1CellActivate(TObject* /*Sender*/) {
    if (TStaticText* label = As<TStaticText>(StringGrid1->Objects(1, StringGrid1->Row())))
        label->Click();
}

void TForm1::CityLabelClick(TObject* Sender) {
    ShowMessage(Format(SCityMessage, {As<TStaticText>(Sender)->Caption()}));
}

void TForm1::PlaceCityLabel(int ARow) {
    TStaticText* label = As<TStaticText>(StringGrid1->Objects(1, ARow));
    if (!label)
        return;
    // CellRect moved by the grid's place and its client edge, 2 pixels with the form's bsSingle border.
    const QRect cell = StringGrid1->CellRectOnParent(1, ARow);
    // Out of view: a label shown anywhere would lie over another row's cell or outside the grid.
    if (cell.isEmpty()) {
        label->SetInView(false);
        return;
    }
    label->SetLeft(cell.left());
    label->SetTop(cell.top());
    label->SetWidth(cell.width());
    label->SetHeight(cell.height());
    label->SetAlignment(taCenter);
    label->SetInView(true);
}
