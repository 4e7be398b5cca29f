// The string grid's public class: its settings, each of which does nothing when it finds its value
// in place, the cell store, and the settings and events that a layout names. The workings are in
// the files that StringGridPrivate.h lists.
#include "ui/StringGrid.h"

#include "ui/Names.h"

#include "core/Format.h"
#include "ui/StringGridPrivate.h"

#include <QFontInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// SetProperty passes this table as a template argument, which needs an object with static storage.
// The message beside it there spells out the same names, so a new option has to be added in both
// places.
const TNamedValue<TGridOption> OptionNames[] = {{u"goFixedVertLine", goFixedVertLine},
                                                {u"goFixedHorzLine", goFixedHorzLine},
                                                {u"goVertLine", goVertLine},
                                                {u"goHorzLine", goHorzLine},
                                                {u"goRangeSelect", goRangeSelect}};

const TNamedValue<TScrollStyle> ScrollStyleNames[] = {
    {u"ssNone", ssNone}, {u"ssHorizontal", ssHorizontal}, {u"ssVertical", ssVertical}, {u"ssBoth", ssBoth}};

const TNamedValue<TBorderStyle> BorderStyleNames[] = {{u"bsNone", bsNone}, {u"bsSingle", bsSingle}};

} // namespace

TStringGrid::Private::Private(TStringGrid* grid)
    : q(grid) {
    // One line a tick on each axis that the pointer has left, as Qt's item views scroll.
    autoScroll.setInterval(GridAutoScrollInterval);
    // The timer is also the context object, so the connection ends with it. It is a member of
    // Private, which keeps the captured pointer from being used after the state is gone.
    QObject::connect(&autoScroll, &QTimer::timeout, &autoScroll, [this] { AutoScrollStep(); });
}

// The cast holds because the constructor hands TControl a View and nothing else. Setters that
// touch the widget test the result for null first, and store their value whether or not there is a
// widget.
TStringGrid::Private::View* TStringGrid::Private::view() const {
    return static_cast<View*>(q->Widget());
}

// ---- the public class

TStringGrid::TStringGrid(TComponent* owner)
    : TControl(owner, new Private::View)
    , d(std::make_unique<Private>(this)) {
    // The first layout runs here and not in Private's constructor, because d is assigned only
    // after that constructor has returned; until then, code that goes through the grid would find
    // d null.
    d->LayoutChanged();
}

// The widget is detached in the body, while d still exists. Members are destroyed after the body
// and the base class after them, so leaving this to TControl would let the widget outlive the
// state it works on.
TStringGrid::~TStringGrid() {
    DetachWidget();
}

void TStringGrid::BoundsChanged() {
    // A hidden widget gets its resize event only when shown; the layout must hold before that.
    d->ApplyScrollBars();
    d->SizeChanged();
}

int TStringGrid::ColCount() const {
    return d->colCount;
}

void TStringGrid::SetColCount(int value) {
    if (value == d->colCount)
        return;
    // The range is checked before anything is written, so a refused count leaves the grid as it
    // was.
    if (value < 1 || value > MaxRow + 1)
        ThrowBadValue(QStringLiteral("ColCount"), "from 1 to 1048576");
    // Both old values are saved before the change, since AnnounceLines needs them once the new
    // layout stands.
    const int oldCount = d->colCount;
    const int oldFixed = d->fixedCols;
    // Columns cut off are dropped from the store as well. SetRowCount has no such step.
    if (value < d->colCount)
        d->cells.DropColumnsFrom(value);
    d->colCount = value;
    // At least one column stays scrolling: 5 columns with 2 fixed, cut to 2, keep min(2, 1) = 1
    // fixed, and a single column leaves none fixed. The current cell is clamped after this, as its
    // range depends on both numbers.
    d->fixedCols = std::min(d->fixedCols, value - 1);
    d->ClampCurrent();
    d->LayoutChanged();
    d->AnnounceLines(Qt::Horizontal, oldCount, oldFixed);
}

int TStringGrid::RowCount() const {
    return d->rowCount;
}

void TStringGrid::SetRowCount(int value) {
    if (value == d->rowCount)
        return;
    if (value < 1 || value > MaxRow + 1)
        ThrowBadValue(QStringLiteral("RowCount"), "from 1 to 1048576");
    const int oldCount = d->rowCount;
    const int oldFixed = d->fixedRows;
    // Cells below a lowered count stay in the store. CheckCell limits rows by MaxRow and not by
    // rowCount, so their texts can still be read and are back in place when the count grows again.
    d->rowCount = value;
    d->fixedRows = std::min(d->fixedRows, value - 1);
    d->ClampCurrent();
    d->LayoutChanged();
    d->AnnounceLines(Qt::Vertical, oldCount, oldFixed);
}

int TStringGrid::FixedCols() const {
    return d->fixedCols;
}

void TStringGrid::SetFixedCols(int value) {
    if (value == d->fixedCols)
        return;
    // The upper bound leaves one column to scroll: with 5 columns, 0 to 4 are accepted. The bound
    // is the present ColCount, so a caller raising both numbers sets ColCount first.
    if (value < 0 || value >= d->colCount)
        ThrowBadValue(QStringLiteral("FixedCols"), "from 0 to ColCount - 1");
    const int oldFixed = d->fixedCols;
    d->fixedCols = value;
    // New fixed cells start the view and the selection again at the first scrolling cell.
    d->current = d->anchor = QPoint(d->fixedCols, d->fixedRows);
    // The current cell is passed along as the place where the view starts again. Since the row was
    // reset too, changing the fixed columns also takes the view back to the first scrolling row.
    d->LayoutChanged(d->current);
    // The column count has not changed here, so the present one serves as the old count; only the
    // fixed number differs.
    d->AnnounceLines(Qt::Horizontal, d->colCount, oldFixed);
}

int TStringGrid::FixedRows() const {
    return d->fixedRows;
}

void TStringGrid::SetFixedRows(int value) {
    if (value == d->fixedRows)
        return;
    if (value < 0 || value >= d->rowCount)
        ThrowBadValue(QStringLiteral("FixedRows"), "from 0 to RowCount - 1");
    const int oldFixed = d->fixedRows;
    d->fixedRows = value;
    // New fixed cells start the view and the selection again at the first scrolling cell.
    d->current = d->anchor = QPoint(d->fixedCols, d->fixedRows);
    d->LayoutChanged(d->current);
    d->AnnounceLines(Qt::Vertical, d->rowCount, oldFixed);
}

// Shared by the column width, row height and line width setters. The extent is a reference to the
// field in this object, written only after the check. The expected text is not derived from the
// limits, so it must be kept in step with least and GridMaxCellExtent.
void TStringGrid::Private::SetExtent(int& extent, int value, int least, const QString& name,
                                     const char* expected) {
    if (value == extent)
        return;
    if (value < least || value > GridMaxCellExtent)
        q->ThrowBadValue(name, expected);
    extent = value;
    LayoutChanged();
}

int TStringGrid::DefaultColWidth() const {
    return d->colWidth;
}

void TStringGrid::SetDefaultColWidth(int value) {
    d->SetExtent(d->colWidth, value, 1, QStringLiteral("DefaultColWidth"), "from 1 to 32767");
}

int TStringGrid::DefaultRowHeight() const {
    return d->rowHeight;
}

void TStringGrid::SetDefaultRowHeight(int value) {
    d->SetExtent(d->rowHeight, value, 1, QStringLiteral("DefaultRowHeight"), "from 1 to 32767");
}

int TStringGrid::GridLineWidth() const {
    return d->lineWidth;
}

void TStringGrid::SetGridLineWidth(int value) {
    // Zero is allowed here, unlike for widths and heights, and gives cells with no gap for lines.
    d->SetExtent(d->lineWidth, value, 0, QStringLiteral("GridLineWidth"), "from 0 to 32767");
}

TGridOptions TStringGrid::Options() const {
    return d->options;
}

void TStringGrid::SetOptions(TGridOptions value) {
    if (value == d->options)
        return;
    d->options = value;
    // Without range selection the selection is one cell, so the anchor is brought back to the
    // current cell; otherwise a range selected earlier would stay.
    if (!value.testFlag(goRangeSelect))
        d->anchor = d->current;
    d->InvalidateAll();
}

bool TStringGrid::DefaultDrawing() const {
    return d->defaultDrawing;
}

void TStringGrid::SetDefaultDrawing(bool value) {
    if (value == d->defaultDrawing)
        return;
    d->defaultDrawing = value;
    d->InvalidateAll();
}

TScrollStyle TStringGrid::ScrollBars() const {
    return d->scrollBars;
}

void TStringGrid::SetScrollBars(TScrollStyle value) {
    if (value == d->scrollBars)
        return;
    d->scrollBars = value;
    d->LayoutChanged();
}

TBorderStyle TStringGrid::BorderStyle() const {
    return d->borderStyle;
}

void TStringGrid::SetBorderStyle(TBorderStyle value) {
    if (value == d->borderStyle)
        return;
    d->borderStyle = value;
    // The frame is changed before the layout is worked out, because the edge takes 2 pixels on
    // each side with bsSingle and none with bsNone, which moves and resizes the client area.
    if (Private::View* v = d->view())
        v->setFrameStyle(value == bsSingle ? QFrame::WinPanel | QFrame::Sunken : QFrame::NoFrame);
    d->LayoutChanged();
}

TColor TStringGrid::Color() const {
    return d->color;
}

void TStringGrid::SetColor(TColor value) {
    if (value == d->color)
        return;
    d->color = value;
    d->InvalidateAll();
}

TColor TStringGrid::FixedColor() const {
    return d->fixedColor;
}

void TStringGrid::SetFixedColor(TColor value) {
    if (value == d->fixedColor)
        return;
    d->fixedColor = value;
    d->InvalidateAll();
}

bool TStringGrid::TabStop() const {
    return d->tabStop;
}

void TStringGrid::SetTabStop(bool value) {
    if (value == d->tabStop)
        return;
    d->tabStop = value;
    // Without a tab stop the grid still takes the focus from a click.
    if (Private::View* v = d->view())
        v->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
    // A grid not yet put on a parent has no tab order to update.
    if (Parent())
        Parent()->UpdateTabOrder();
}

TFont TStringGrid::Font() const {
    if (d->font)
        return *d->font;
    const Private::View* v = d->view();
    if (!v)
        return TFont();
    // A negative Height gives the letters' size in pixels, so an inherited font of 13 pixels is
    // reported as -13. QFontInfo supplies the pixel size even when the font was set in points.
    return TFont{v->font().family(), -QFontInfo(v->font()).pixelSize()};
}

void TStringGrid::SetFont(const TFont& value) {
    // The comparison counts only once a font has been set. Setting the very font that the grid
    // inherits still stores it, and from then on Font reports the stored one.
    if (d->font && d->font->Name == value.Name && d->font->Height == value.Height)
        return;
    d->font = value;
    if (Private::View* v = d->view())
        v->setFont(value.ToQFont());
    // Cell sizes do not depend on the font, so a repaint is enough and the layout stays.
    d->InvalidateAll();
}

void TStringGrid::Private::CheckCell(int col, int row) const {
    // The row is tested first, so with both indexes wrong the message carries the row. Rows go up
    // to MaxRow whatever RowCount is, while columns stop at colCount: in a grid of 5 by 5, row 10
    // passes and column 5 throws.
    if (row < 0 || row > MaxRow)
        throw EListError(Format(SListIndexError, {QString::number(row)}));
    if (col < 0 || col >= colCount)
        throw EListError(Format(SListIndexError, {QString::number(col)}));
}

QString TStringGrid::Cells(int col, int row) const {
    d->CheckCell(col, row);
    return d->cells.Text(col, row);
}

void TStringGrid::SetCells(int col, int row, const QString& value) {
    d->CheckCell(col, row);
    if (d->cells.Text(col, row) == value)
        return;
    // The text is stored before the redraw and the announcement are asked for, so both find the
    // new one.
    d->cells.SetText(col, row, value);
    d->InvalidateCell(col, row);
    d->AnnounceCellText(col, row);
}

TObject* TStringGrid::Objects(int col, int row) const {
    d->CheckCell(col, row);
    return d->cells.Object(col, row);
}

void TStringGrid::SetObjects(int col, int row, TObject* value) {
    d->CheckCell(col, row);
    if (d->cells.Object(col, row) == value)
        return;
    // Only the pointer is kept and compared, and the grid does not own the object, so the caller
    // must keep it alive as long as it is used. The cell is redrawn because a draw handler may
    // depend on the object, but no text changed, so nothing is announced.
    d->cells.SetObject(col, row, value);
    d->InvalidateCell(col, row);
}

int TStringGrid::TopRow() const {
    return d->topRow;
}

void TStringGrid::SetTopRow(int value) {
    // Both scroll setters go through MoveTopLeft with the other axis unchanged. A value out of
    // range is brought within bounds, not refused as in SetCol and SetRow.
    d->MoveTopLeft(d->leftCol, value);
}

int TStringGrid::LeftCol() const {
    return d->leftCol;
}

void TStringGrid::SetLeftCol(int value) {
    d->MoveTopLeft(value, d->topRow);
}

int TStringGrid::VisibleColCount() const {
    return d->ColAxis().WhollyShownCount();
}

int TStringGrid::VisibleRowCount() const {
    return d->RowAxis().WhollyShownCount();
}

int TStringGrid::Col() const {
    return d->current.x();
}

int TStringGrid::Row() const {
    return d->current.y();
}

void TStringGrid::SetCol(int value) {
    if (value == d->current.x())
        return;
    // Fixed columns cannot hold the current cell: with 5 columns and 1 fixed, 1 to 4 are accepted.
    if (value < d->fixedCols || value >= d->colCount)
        ThrowBadValue(QStringLiteral("Col"), "from FixedCols to ColCount - 1");
    d->MoveCurrent(QPoint(value, d->current.y()), false);
}

void TStringGrid::SetRow(int value) {
    if (value == d->current.y())
        return;
    if (value < d->fixedRows || value >= d->rowCount)
        ThrowBadValue(QStringLiteral("Row"), "from FixedRows to RowCount - 1");
    d->MoveCurrent(QPoint(d->current.x(), value), false);
}

TGridRect TStringGrid::Selection() const {
    return d->Selection();
}

// ---- by name

void TStringGrid::SetProperty(const QString& name, const QJsonValue& value) {
    using Rows = TRows<TStringGrid>;
    // The rows are built once, on the first call. The last text of each tells what kind of value
    // is expected; number ranges are left to the setters, which judge them against the grid as it
    // is then. So FixedCols of 6 fails while there are 5 columns, even if a ColCount of 10 is to
    // follow.
    static const Rows::Property properties[] = {
        {u"ColCount", Rows::Plain<&TStringGrid::SetColCount>, "a whole number"},
        {u"RowCount", Rows::Plain<&TStringGrid::SetRowCount>, "a whole number"},
        {u"FixedCols", Rows::Plain<&TStringGrid::SetFixedCols>, "a whole number"},
        {u"FixedRows", Rows::Plain<&TStringGrid::SetFixedRows>, "a whole number"},
        {u"DefaultColWidth", Rows::Plain<&TStringGrid::SetDefaultColWidth>, "a whole number"},
        {u"DefaultRowHeight", Rows::Plain<&TStringGrid::SetDefaultRowHeight>, "a whole number"},
        {u"GridLineWidth", Rows::Plain<&TStringGrid::SetGridLineWidth>, "a whole number"},
        {u"Options", Rows::Flags<&TStringGrid::SetOptions, OptionNames>,
         "a list of grid options: goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect"},
        {u"DefaultDrawing", Rows::Plain<&TStringGrid::SetDefaultDrawing>, "true or false"},
        {u"ScrollBars", Rows::Named<&TStringGrid::SetScrollBars, ScrollStyleNames>,
         "ssNone, ssHorizontal, ssVertical or ssBoth"},
        {u"BorderStyle", Rows::Named<&TStringGrid::SetBorderStyle, BorderStyleNames>, "bsNone or bsSingle"},
        {u"Color", Rows::Plain<&TStringGrid::SetColor>, "a colour name such as clWindow or clBtnFace"},
        {u"FixedColor", Rows::Plain<&TStringGrid::SetFixedColor>,
         "a colour name such as clWindow or clBtnFace"},
        {u"TabStop", Rows::Plain<&TStringGrid::SetTabStop>, "true or false"},
        {u"Font",
         [](TStringGrid& grid, const TSetting& setting) {
             // The font is read whole before the grid is touched, so a refused Height leaves the
             // old font in place. The limit applies to both signs: -40000 is refused just as 40000
             // is.
             const TFont font = TSettingValue<TFont>::Read(setting);
             // A text taller than a cell can be does not fit any row.
             if (std::abs(font.Height) > GridMaxCellExtent)
                 setting.Part(QStringLiteral("Height"), font.Height, "a whole number from -32767 to 32767")
                     .Fail();
             grid.SetFont(font);
         },
         "an object with a Name text and a whole-number Height"},
    };
    // Names not found in the table go on to TControl, which handles the settings common to
    // controls.
    if (!SetFromRows(properties, name, value))
        TControl::SetProperty(name, value);
}

void TStringGrid::BindEvent(const QString& event, const std::any& handler) {
    using Rows = TRows<TStringGrid>;
    static const Rows::Event events[] = {
        {u"OnDrawCell", Rows::Bound<&TStringGrid::OnDrawCell>},
        {u"OnTopLeftChanged", Rows::Bound<&TStringGrid::OnTopLeftChanged>},
        {u"OnCellActivate", Rows::Bound<&TStringGrid::OnCellActivate>},
    };
    // The grid's own events are tried first, and other names are passed to TControl.
    if (!BindFromRows(events, event, handler))
        TControl::BindEvent(event, handler);
}
