/*
 * Checks what assistive technology learns of the main form: names and roles, the grid as a table
 * with headers, labels that can be pressed, and the text of message boxes. The fixture makes a new
 * TForm1 for a test, which then acts on it with keys, clicks or setters and compares Qt's
 * accessible interfaces with the grid's own state. Record copies delivered events into one list
 * shared by the whole process, and EventsAbout and CountEvents search it. That list has to be
 * cleared just before the step being checked, or earlier events are counted with it.
 */
#include "forms/Unit1.h"
#include "tests/support/CheckedInput.h"
#include "tests/support/Input.h"
#include "tests/support/ModalBox.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/GridAccessible.h"
#include "ui/StaticText.h"
#include "ui/StringGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

// The offscreen platform has no accessibility bridge, so nothing would ever be reported; turning its
// accessibility on makes Qt deliver every event to the recorder below.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What an event told, kept as values: Qt's events live only while they are delivered.
struct SeenEvent {
    QAccessible::Event type;
    // An id and not a pointer, so it can still be compared after the interface has gone.
    QAccessible::Id about;
    // Has a meaning only for a TableModelChanged event; for other types it stays ModelReset and
    // cells stays null.
    QAccessibleTableModelChangeEvent::ModelChangeType change = QAccessibleTableModelChangeEvent::ModelReset;
    QRect cells; // of a table model change: its columns across, its rows down
};

std::vector<SeenEvent>& SeenEvents() {
    // Qt's update handler is a plain function pointer that carries no object, so the list it fills
    // has to be static.
    static std::vector<SeenEvent> seen;
    return seen;
}

void Record(QAccessibleEvent* event) {
    QAccessibleInterface* about = event->accessibleInterface();
    // Without an interface the event could not be matched to a control or cell later, so it is not
    // kept.
    if (!about)
        return;
    SeenEvent seen{
        event->type(), QAccessible::uniqueId(about), QAccessibleTableModelChangeEvent::ModelReset, {}};
    if (event->type() == QAccessible::TableModelChanged) {
        // The event's type tells its class, so the cast needs no check. Both corners are
        // inclusive: first row 2 and last row 3 give a rectangle with top 2, bottom 3 and height
        // 2.
        const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
        seen.change = change->modelChangeType();
        seen.cells = QRect(QPoint(change->firstColumn(), change->firstRow()),
                           QPoint(change->lastColumn(), change->lastRow()));
    }
    SeenEvents().push_back(seen);
}

// Needs the Qt application to exist, since the platform integration belongs to it. A suite derived
// from Accessibility runs this again, which installs the same handler once more.
void ListenAsAssistiveTechnology() {
    QAccessible::installUpdateHandler(Record);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
}

// Matches on type and interface id together and keeps the order of delivery, so a change of one
// cell is not taken for a change of its neighbour.
std::vector<SeenEvent> EventsAbout(QAccessible::Event type, QAccessibleInterface* about) {
    std::vector<SeenEvent> found;
    for (const SeenEvent& event : SeenEvents())
        if (event.type == type && event.about == QAccessible::uniqueId(about))
            found.push_back(event);
    return found;
}

// Qt keeps one interface for each widget, so repeated calls give the same pointer while the widget
// lives, and the caller does not free it.
QAccessibleInterface* InterfaceOf(const TControl* control) {
    return QAccessible::queryAccessibleInterface(control->Widget());
}

// Every interface below root, root included, depth first.
void Walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit) {
    // Visited before anything is checked, so root must not be null. Null children are passed over
    // below.
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i))
            Walk(child, visit);
}

// Returns all matches and not just the first, so a caller can tell a control that is found once
// from one that appears twice in the tree.
std::vector<QAccessibleInterface*> FindAll(QAccessibleInterface* root, QAccessible::Role role,
                                           const QString& name) {
    std::vector<QAccessibleInterface*> found;
    Walk(root, [&](QAccessibleInterface* iface) {
        if (iface->role() == role && iface->text(QAccessible::Name) == name)
            found.push_back(iface);
    });
    return found;
}

// The recorded events of a type about one interface.
int CountEvents(QAccessible::Event type, QAccessibleInterface* about) {
    // Signed, so it compares with the plain int counts the tests expect.
    return static_cast<int>(EventsAbout(type, about).size());
}

// Gives a test a shown and active TForm1, its grid, the grid's accessible table and an empty event
// list. Two numberings are in use: the grid's, where row 0 and column 0 are fixed, and the
// table's, which is one lower on both axes. The table's children number all the grid's cells row
// by row, fixed ones included, so with five columns the grid's cell (2, 3) is child 3 * 5 + 2 =
// 17.
class Accessibility : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ListenAsAssistiveTechnology(); }

    void SetUp() override {
        // Taken before the form is made, as the mark down to which TearDown frees components.
        before = Application->ComponentCount();
        form = new TForm1(Application);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
        // Keys and focus need an active window, so the form is exposed first, then activated,
        // before a test presses anything.
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
        grid = form->StringGrid1;
        table = InterfaceOf(grid);
        ASSERT_TRUE(table && table->tableInterface());
        // Showing and activating the form may report events too; dropping them lets a test count
        // from zero.
        SeenEvents().clear();
    }

    void TearDown() override {
        SeenEvents().clear();
        // As at shutdown: the labels newest first, then the form.
        while (Application->ComponentCount() > before)
            delete Application->Components(Application->ComponentCount() - 1);
    }

    QWidget* Window() const { return form->Widget()->window(); }
    // Not null in a test body: SetUp stops the test if the grid's interface offers no table.
    QAccessibleTableInterface* Table() const { return table->tableInterface(); }

    // The table's cell for the grid's cell (col, row): the table counts from the first scrolling cell.
    QAccessibleInterface* TableCell(int col, int row) const { return Table()->cellAt(row - 1, col - 1); }

    // Clicks Add_City; the error report of a refused addition is read and closed.
    std::optional<SeenBox> ClickAddCity() { return ClickClosingBox(form->Add_City->Widget()); }

    // A whole addition through the form, typed in and confirmed.
    std::optional<SeenBox> Add(const QString& row, const QString& name) {
        // Typed and clicked as a person would do it, so a refusal comes back through the form's
        // own error report. An empty result means no box came up, which the tests read as an
        // accepted addition.
        TypeInto(form->Row_Num, row);
        TypeInto(form->City_name, name);
        return ClickAddCity();
    }

    // Gives the grid the keyboard with a click on the grid's cell (col, row).
    void ClickCell(int col, int row) {
        // CellRect counts from the corner of the client area while the mouse event wants the
        // widget's coordinates, hence the added offset.
        const QPoint point = grid->CellRect(col, row).ToQRect().center() + grid->ClientRect().topLeft();
        QTest::mouseClick(grid->Widget(), Qt::LeftButton, {}, point);
        // A failed wait leaves only this helper; the test itself goes on with the failure
        // recorded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Widget()->hasFocus(); }));
    }

    // The names of all children in child order, headers included, so that a stray change anywhere
    // in the table shows up as a difference.
    std::vector<QString> TableTexts() const {
        std::vector<QString> texts;
        texts.reserve(static_cast<std::size_t>(table->childCount()));
        for (int i = 0; i < table->childCount(); ++i)
            texts.push_back(table->child(i)->text(QAccessible::Name));
        return texts;
    }

    // Null for a row that has no city.
    TStaticText* LabelOf(int row) const { return As<TStaticText>(grid->Objects(1, row)); }

    // The grid's own interface class, needed for Cell and CachedCellCount, which Qt's table
    // interface does not have.
    GridAccessible* GridTable() const { return dynamic_cast<GridAccessible*>(table); }

    // Whether each child of the table, in child order, has any part in view.
    std::vector<bool> ShownCells() const {
        // Taken from the rectangles the grid itself reports and not from the accessible cells, so
        // it can serve as the measure for what those cells claim.
        std::vector<bool> shown;
        shown.reserve(static_cast<std::size_t>(grid->RowCount()) *
                      static_cast<std::size_t>(grid->ColCount()));
        for (int row = 0; row < grid->RowCount(); ++row)
            for (int col = 0; col < grid->ColCount(); ++col)
                shown.push_back(!grid->CellRect(col, row).IsEmpty());
        return shown;
    }

    int before = 0;
    TForm1* form = nullptr;
    TStringGrid* grid = nullptr;
    // Kept by Qt's accessibility cache; nothing here frees it.
    QAccessibleInterface* table = nullptr;
};

// Looks each control up twice, straight through its widget and by walking down from the window.
// The first alone would still pass if the control were missing from the tree a reader walks.
TEST_F(Accessibility, ControlsAreNamedAfterTheirControls) {
    const struct {
        const TControl* control;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {form->Row_Num, QAccessible::EditableText, "Row_Num"},
        {form->City_name, QAccessible::EditableText, "City_name"},
        {form->Add_City, QAccessible::Button, "Add_City"},
        {form->StringGrid1, QAccessible::Table, "StringGrid1"},
    };
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Window());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->text(QAccessible::Name), u"Form1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* iface = InterfaceOf(c.control);
        ASSERT_TRUE(iface && iface->isValid());
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromLatin1(c.name));
        // A reader that walks the window from its top finds each control once.
        EXPECT_EQ(FindAll(window, c.role, QString::fromLatin1(c.name)).size(), 1u);
    }
    // The edit boxes still speak their text as their value.
    EXPECT_EQ(InterfaceOf(form->Row_Num)->text(QAccessible::Value), u"Row_Num");
}

TEST_F(Accessibility, TheTableHoldsTheScrollingCellsWithTheFixedOnesAsHeaders) {
    // Five rows and five columns, one of each fixed, make a table of 4 by 4, yet all 25 cells are
    // children. Just past the end or before the start, cellAt answers null and not some
    // neighbouring cell.
    EXPECT_EQ(Table()->rowCount(), 4);
    EXPECT_EQ(Table()->columnCount(), 4);
    EXPECT_EQ(table->childCount(), 25);
    EXPECT_EQ(Table()->cellAt(4, 0), nullptr);
    EXPECT_EQ(Table()->cellAt(0, 4), nullptr);
    EXPECT_EQ(Table()->cellAt(-1, 0), nullptr);

    for (int row = 0; row < grid->RowCount(); ++row) {
        for (int col = 0; col < grid->ColCount(); ++col) {
            SCOPED_TRACE(testing::Message() << "cell (" << col << ", " << row << ")");
            QAccessibleInterface* cell = table->child(row * grid->ColCount() + col);
            ASSERT_TRUE(cell && cell->isValid());
            EXPECT_EQ(table->indexOfChild(cell), row * grid->ColCount() + col);
            EXPECT_EQ(cell->parent(), table);
            // The same cell is the same interface every time it is asked for.
            EXPECT_EQ(table->child(row * grid->ColCount() + col), cell);
            // The corner cell (0, 0) lies in both the fixed row and the fixed column. The row is
            // asked first, so the corner is expected to be a column header.
            const bool fixedRow = row == 0;
            const bool fixedCol = col == 0;
            if (fixedRow || fixedCol) {
                EXPECT_EQ(cell->role(), fixedRow ? QAccessible::ColumnHeader : QAccessible::RowHeader);
                // A fixed cell has no place in the table's own numbering, so it offers no cell
                // interface and cannot be selected.
                EXPECT_EQ(cell->tableCellInterface(), nullptr);
                EXPECT_FALSE(cell->state().selectable);
                continue;
            }
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            EXPECT_EQ(cell, TableCell(col, row));
            QAccessibleTableCellInterface* cellIface = cell->tableCellInterface();
            ASSERT_TRUE(cellIface);
            EXPECT_EQ(cellIface->columnIndex(), col - 1);
            EXPECT_EQ(cellIface->rowIndex(), row - 1);
            EXPECT_EQ(cellIface->columnExtent(), 1);
            EXPECT_EQ(cellIface->table(), table);
            // The headers are the fixed cells in line with this one: for the grid's cell (2, 3)
            // they are child 2, at the top of its column, and child 15, at the start of its row.
            EXPECT_EQ(cellIface->columnHeaderCells(), QList<QAccessibleInterface*>{table->child(col)});
            EXPECT_EQ(cellIface->rowHeaderCells(),
                      QList<QAccessibleInterface*>{table->child(row * grid->ColCount())});
        }
    }
}

TEST_F(Accessibility, HeaderTextsDescribeTheirColumnsAndRows) {
    // Grid column 2 is table column 1 and grid row 3 is table row 2, so the texts are read back
    // under the lower numbers. Table column 0 was given no header text and answers an empty
    // string.
    grid->SetCells(2, 0, QStringLiteral("City"));
    grid->SetCells(0, 3, QStringLiteral("third"));
    EXPECT_EQ(Table()->columnDescription(1), u"City");
    EXPECT_EQ(Table()->columnDescription(0), QString());
    EXPECT_EQ(Table()->rowDescription(2), u"third");
    EXPECT_EQ(TableCell(2, 3)->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
              u"City");
    EXPECT_EQ(TableCell(2, 3)->tableCellInterface()->rowHeaderCells().value(0)->text(QAccessible::Name),
              u"third");
    // A header's new text is reported on the header cell and as a change of the table's headers.
    EXPECT_EQ(CountEvents(QAccessible::NameChanged, table->child(2)), 1);
    // The first text went into the fixed row and the second into the fixed column, so each kind of
    // header is reported changed once and not twice.
    EXPECT_EQ(CountEvents(QAccessible::TableColumnHeaderChanged, table), 1);
    EXPECT_EQ(CountEvents(QAccessible::TableRowHeaderChanged, table), 1);
}

// Additions typed into the form and confirmed with Add_City, one after another.
struct Addition {
    // As typed into the box, so it need not be a number.
    const char* row;
    const char* name; // UTF-8
    int cityRow;      // -1: refused
};

TEST_F(Accessibility, AdditionsShowInTheTableAndAreReported) {
    // The order matters, as each addition works on what the earlier ones left. Row 2 is taken
    // again by Rome. Row 3 first gets an empty name, which alters no text, and then one with
    // markup. "0" and "5" lie just outside the rows 1 to 4, and "abc" is no number.
    const Addition additions[] = {
        {"2", "Paris", 2}, {"1", "São Paulo", 1}, {"abc", "Nowhere", -1},
        {"4", "東京", 4},  {"0", "Heading", -1},  {"5", "Past", -1},
        {"2", "Rome", 2},  {"3", "", 3},          {"3", "<b>A & B</b>", 3},
    };
    // Read once and then updated by the test for each accepted addition, so every comparison
    // covers all 25 cells and not only the one that was meant to change.
    std::vector<QString> expected = TableTexts();
    for (const Addition& a : additions) {
        const QString name = QString::fromUtf8(a.name);
        SCOPED_TRACE(testing::Message() << "row " << a.row << ", city " << a.name);
        SeenEvents().clear();
        // Read before the addition, because the old name decides whether a change has to be
        // reported.
        const QString old = a.cityRow < 0 ? QString() : TableCell(2, a.cityRow)->text(QAccessible::Name);
        const std::optional<SeenBox> box = Add(QString::fromLatin1(a.row), name);
        if (a.cityRow < 0) {
            EXPECT_TRUE(box.has_value());
            // Nothing changed, so nothing was reported.
            EXPECT_EQ(TableTexts(), expected);
            for (int i = 0; i < table->childCount(); ++i)
                EXPECT_EQ(CountEvents(QAccessible::NameChanged, table->child(i)), 0);
            continue;
        }
        // The box's text is read only when the check fails, which is when there is a box to read.
        EXPECT_FALSE(box.has_value()) << box->text.toStdString();
        // The name's cell in child order: for row 4 it is 4 * 5 + 2 = 22.
        expected[static_cast<std::size_t>(a.cityRow) * static_cast<std::size_t>(grid->ColCount()) + 2] = name;
        EXPECT_EQ(TableTexts(), expected);
        QAccessibleInterface* cell = TableCell(2, a.cityRow);
        EXPECT_EQ(cell->text(QAccessible::Name), name);
        // Column 1 holds the label, not a text.
        EXPECT_EQ(TableCell(1, a.cityRow)->text(QAccessible::Name), QString());
        // Putting an empty name into a row that held none leaves the text as it was, so no event
        // is due.
        const int changes = old == name ? 0 : 1;
        EXPECT_EQ(CountEvents(QAccessible::NameChanged, cell), changes);
        const std::vector<SeenEvent> dataChanges = EventsAbout(QAccessible::TableModelChanged, table);
        ASSERT_EQ(static_cast<int>(dataChanges.size()), changes);
        for (const SeenEvent& change : dataChanges) {
            EXPECT_EQ(change.change, QAccessibleTableModelChangeEvent::DataChanged);
            // In the table's numbering: the name's column 2 is 1 here, and row 4 is 3.
            EXPECT_EQ(change.cells, QRect(1, a.cityRow - 1, 1, 1));
        }
    }
}

TEST_F(Accessibility, ACellOutOfViewIsOffscreenUntilScrolledIntoView) {
    // Row 4 starts below the rows in view, so its name can be read while the cell has no place on
    // the screen.
    ASSERT_FALSE(Add(QStringLiteral("4"), QStringLiteral("Lima")).has_value());
    QAccessibleInterface* cell = TableCell(2, 4);
    EXPECT_EQ(cell->text(QAccessible::Name), u"Lima");
    EXPECT_TRUE(cell->state().offscreen);
    EXPECT_TRUE(cell->rect().isEmpty());

    // The click gives the grid the keyboard at row 1; three presses of Down then reach row 4, and
    // the grid scrolls to keep the current cell in view.
    ClickCell(1, 1);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid->Widget(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cell->state().offscreen; }));
    // Where a reader points is where the cell is drawn.
    const TRect shown = grid->CellRect(2, 4);
    // Worked out from the grid's own rectangle: moved by the client area's offset first, then by
    // the widget's place on the screen.
    const QRect onScreen(
        grid->Widget()->mapToGlobal(shown.ToQRect().topLeft() + grid->ClientRect().topLeft()),
        shown.ToQRect().size());
    EXPECT_EQ(cell->rect(), onScreen);
    // The way back, from a point on the screen to a cell, has to agree with the cell's rectangle.
    EXPECT_EQ(table->childAt(onScreen.center().x(), onScreen.center().y()), cell);
}

// What a reader on the desktop's bus makes of a state: visible unless invisible, showing unless
// invisible or offscreen. Out of view is visible and not showing; hidden is neither.
struct Shown {
    bool visible;
    bool showing;
    friend bool operator==(const Shown&, const Shown&) = default;
    // Lets a failed comparison print words instead of the struct's raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        return out << (shown.visible ? "visible" : "not visible") << ", "
                   << (shown.showing ? "showing" : "not showing");
    }
};

Shown ShownAs(QAccessibleInterface* iface) {
    const QAccessible::State state = iface->state();
    // An invisible cell is not showing either, whatever its offscreen flag says.
    return {!state.invisible, !state.invisible && !state.offscreen};
}

TEST_F(Accessibility, ACellOutOfViewIsVisibleAndNotShowing) {
    // Large enough to scroll both ways, so a cell can be out of view by its row, by its column or
    // by both.
    grid->SetColCount(8);
    grid->SetRowCount(40);
    const Shown inView{true, true};
    const Shown outOfView{true, false};
    const Shown hidden{false, false};
    // Each step starts from the scroll position the last one left. After "four columns across" row
    // 4 is still on top, so (6, 4) comes into view while (2, 4) leaves it to the left. (0, 38)
    // lies in the fixed column, so only its row decides whether it shows.
    const struct {
        const char* what;
        std::function<void()> step;
        // the cells (1, 1), (2, 4), (6, 4) and (0, 38)
        Shown expected[4];
    } steps[] = {
        {"at start", [] {}, {inView, outOfView, outOfView, outOfView}},
        {"three rows down", [&] { grid->SetTopRow(4); }, {outOfView, inView, outOfView, outOfView}},
        {"four columns across", [&] { grid->SetLeftCol(5); }, {outOfView, outOfView, inView, outOfView}},
        {"to the last row", [&] { grid->SetTopRow(37); }, {outOfView, outOfView, outOfView, inView}},
        {"the grid hidden", [&] { grid->SetVisible(false); }, {hidden, hidden, hidden, hidden}},
        {"the grid shown again", [&] { grid->SetVisible(true); }, {outOfView, outOfView, outOfView, inView}},
    };
    const QPoint cells[] = {{1, 1}, {2, 4}, {6, 4}, {0, 38}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        for (std::size_t i = 0; i < std::size(cells); ++i) {
            SCOPED_TRACE(testing::Message() << "cell (" << cells[i].x() << ", " << cells[i].y() << ")");
            // Cell takes the grid's own numbering and so reaches the row header (0, 38), for which
            // the table's cellAt has no index.
            QAccessibleInterface* cell = GridTable()->Cell(cells[i].x(), cells[i].y());
            ASSERT_TRUE(cell);
            EXPECT_EQ(ShownAs(cell), s.expected[i]);
        }
    }
}

TEST_F(Accessibility, ALabelWhoseCellIsOutOfViewIsVisibleAndNotShowing) {
    const Shown inView{true, true};
    const Shown outOfView{true, false};
    const Shown hidden{false, false};
    ASSERT_FALSE(Add(QStringLiteral("1"), QStringLiteral("Paris")).has_value());
    // Two ways of not being seen are told apart. A label whose cell is scrolled out stays visible
    // and shows again once its row is back. A label made not Visible is neither, and it stays so
    // after the form has been hidden and shown again.
    const struct {
        const char* what;
        std::function<void()> step;
        // the labels of rows 1 and 4
        Shown expected[2];
    } steps[] = {
        {"a city added to row 4, out of view",
         [&] { ASSERT_FALSE(Add(QStringLiteral("4"), QStringLiteral("Lima")).has_value()); },
         {inView, outOfView}},
        {"row 4 scrolled into view, row 1 out", [&] { grid->SetTopRow(2); }, {outOfView, inView}},
        {"row 1 back", [&] { grid->SetTopRow(1); }, {inView, outOfView}},
        {"the label of row 1 made not Visible", [&] { LabelOf(1)->SetVisible(false); }, {hidden, outOfView}},
        {"the form hidden", [&] { form->Widget()->hide(); }, {hidden, hidden}},
        {"the form shown again", [&] { form->Widget()->show(); }, {hidden, outOfView}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        for (const int row : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "the label of row " << row);
            ASSERT_TRUE(LabelOf(row));
            // The form lays its labels as the grid paints.
            const bool showing = s.expected[row == 1 ? 0 : 1].showing;
            // The state is compared only after the widget has reached the expected condition; read
            // straight after the step, it could still be that of the step before.
            ASSERT_TRUE(QTest::qWaitFor([&] { return LabelOf(row)->Widget()->isVisible() == showing; }));
            EXPECT_EQ(ShownAs(InterfaceOf(LabelOf(row))), s.expected[row == 1 ? 0 : 1]);
        }
    }
}

TEST_F(Accessibility, CurrentCellAndSelectionFollowTheKeys) {
    // Shift moves the far corner of the selection and leaves the current cell alone: from (2, 2),
    // Shift+Down takes in rows 2 and 3, and Shift+Left then widens it to columns 1 and 2. The
    // plain Up that follows starts from the current cell, goes to (2, 1) and shrinks the selection
    // to that cell. The second Up is already at the first scrolling row, so it changes nothing and
    // must report nothing.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint current;  // the grid's (col, row) after the key
        QRect selection; // in the grid's cells
    } steps[] = {
        {Qt::Key_Right, {}, {2, 1}, QRect(2, 1, 1, 1)},
        {Qt::Key_Down, {}, {2, 2}, QRect(2, 2, 1, 1)},
        {Qt::Key_Down, Qt::ShiftModifier, {2, 2}, QRect(2, 2, 1, 2)},
        {Qt::Key_Left, Qt::ShiftModifier, {2, 2}, QRect(1, 2, 2, 2)},
        {Qt::Key_Up, {}, {2, 1}, QRect(2, 1, 1, 1)},
        {Qt::Key_Up, {}, {2, 1}, QRect(2, 1, 1, 1)},
        {Qt::Key_Left, {}, {1, 1}, QRect(1, 1, 1, 1)},
    };
    ClickCell(1, 1);
    SeenEvents().clear();
    // Where ClickCell left the grid. Each step is compared with the one before it to tell which
    // events are due.
    QPoint previous(1, 1);
    QRect previousSelection(1, 1, 1, 1);
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message()
                     << "key " << step.key << " to (" << step.current.x() << ", " << step.current.y() << ")");
        SeenEvents().clear();
        QTest::keyClick(grid->Widget(), step.key, step.modifiers);
        ASSERT_EQ(QPoint(grid->Col(), grid->Row()), step.current);
        QAccessibleInterface* current = TableCell(step.current.x(), step.current.y());
        EXPECT_EQ(table->focusChild(), current);
        EXPECT_TRUE(current->state().focused);
        EXPECT_EQ(Table()->selectedCellCount(), step.selection.width() * step.selection.height());
        // Gathered row by row, left to right, which is the order selectedCells has to follow for
        // the lists to be equal.
        QList<QAccessibleInterface*> selected;
        for (int row = step.selection.top(); row <= step.selection.bottom(); ++row)
            for (int col = step.selection.left(); col <= step.selection.right(); ++col)
                selected.append(TableCell(col, row));
        EXPECT_EQ(Table()->selectedCells(), selected);
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* cell = table->child(i);
            // Turns a child index back into the grid's cell: with five columns, 17 is column 2,
            // row 3.
            const QPoint at(i % grid->ColCount(), i / grid->ColCount());
            EXPECT_EQ(cell->state().selected, step.selection.contains(at))
                << "at " << at.x() << ", " << at.y();
            EXPECT_EQ(cell->state().focused, at == step.current) << "at " << at.x() << ", " << at.y();
        }
        // A reader hears of a new current cell and of a new selection, and of nothing that stayed.
        EXPECT_EQ(CountEvents(QAccessible::Focus, current), step.current != previous ? 1 : 0);
        EXPECT_EQ(CountEvents(QAccessible::SelectionWithin, table),
                  step.selection != previousSelection ? 1 : 0);
        previous = step.current;
        previousSelection = step.selection;
    }
}

TEST_F(Accessibility, TheCurrentCellTakesNoFocusWhileTheGridHasNone) {
    // The grid is not clicked here, so the keyboard stays elsewhere. Moving the current cell still
    // selects it and reports the selection, but a focus event would draw a reader away from the
    // control that really has the keyboard.
    ASSERT_FALSE(grid->Widget()->hasFocus());
    EXPECT_EQ(table->focusChild(), nullptr);
    grid->SetRow(3);
    QAccessibleInterface* current = TableCell(1, 3);
    EXPECT_TRUE(current->state().selected);
    EXPECT_FALSE(current->state().focused);
    EXPECT_EQ(CountEvents(QAccessible::Focus, current), 0);
    EXPECT_EQ(CountEvents(QAccessible::SelectionWithin, table), 1);
}

TEST_F(Accessibility, WholeColumnsAndRowsCountAsSelectedOnlyWhenAllTheirCellsAre) {
    // Three presses of Shift+Down stretch the selection from row 1 to row 4 in column 1 alone.
    // That is the whole of table column 0, but only one cell of each row, so no row counts.
    ClickCell(1, 1);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid->Widget(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(grid->Selection(), (TGridRect{1, 1, 1, 4}));
    EXPECT_EQ(Table()->selectedColumns(), QList<int>{0});
    EXPECT_TRUE(Table()->isColumnSelected(0));
    EXPECT_FALSE(Table()->isColumnSelected(1));
    EXPECT_EQ(Table()->selectedRowCount(), 0);
    // The selection is not changed through this interface: selectRow answers false.
    EXPECT_FALSE(Table()->selectRow(1));
}

// Selections made with the keys from a start cell; row -1 is the grid's last row.
struct SelectionShape {
    const char* name;
    QPoint start;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    // What a grid of 1,048,576 rows answers, in the table's numbering: the first whole row or
    // column and how many follow it.
    int firstRow, rows, firstColumn, columns;
};

void PrintTo(const SelectionShape& shape, std::ostream* out) {
    *out << shape.name;
}

constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ShiftControl = Qt::ShiftModifier | Qt::ControlModifier;
// The last of the table's rows when the grid has every row it can have.
constexpr int LastTableRow = TStringGrid::MaxRow - 1;

// Shift+End from (1, 2) reaches the last column, so grid row 2, which is table row 1, is whole.
// Shift+Ctrl+End from (2, 1) covers grid columns 2 to 4 down to the last row: three whole columns
// from table column 1, and no whole row, as grid column 1 is left out. Shift+Ctrl+Home from (4, 3)
// covers grid rows 1 to 3, so three rows from table row 0. Where no line is whole, both the first
// and the count are 0.
const SelectionShape SelectionShapes[] = {
    {"one cell", {2, 2}, {}, 0, 0, 0, 0},
    {"part of a row", {1, 2}, {{Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}}, 0, 0, 0, 0},
    {"a whole row", {1, 2}, {{Qt::Key_End, Shift}}, 1, 1, 0, 0},
    {"whole rows", {1, 2}, {{Qt::Key_End, Shift}, {Qt::Key_Down, Shift}, {Qt::Key_Down, Shift}}, 1, 3, 0, 0},
    {"part of a column",
     {3, 1},
     {{Qt::Key_Down, Shift}, {Qt::Key_Down, Shift}, {Qt::Key_Down, Shift}},
     0,
     0,
     0,
     0},
    {"columns down to the last row", {2, 1}, {{Qt::Key_End, ShiftControl}}, 0, 0, 1, 3},
    {"every cell", {1, 1}, {{Qt::Key_End, ShiftControl}}, 0, LastTableRow + 1, 0, 4},
    {"the last rows", {1, -1}, {{Qt::Key_End, Shift}, {Qt::Key_Up, Shift}}, LastTableRow - 1, 2, 0, 0},
    {"back to the first cell", {4, 3}, {{Qt::Key_Home, ShiftControl}}, 0, 3, 0, 0},
};

// A count of 0 gives an empty list whatever first is, which is the answer wanted for shapes
// without a whole line.
QList<int> Consecutive(int first, int count) {
    QList<int> lines;
    for (int i = 0; i < count; ++i)
        lines.append(first + i);
    return lines;
}

// Runs every shape through both tests below, once on the form's own small grid and once on the
// largest one.
class SelectedLines : public Accessibility, public ::testing::WithParamInterface<SelectionShape> {
protected:
    void Select(const SelectionShape& shape) {
        grid->SetCol(shape.start.x());
        // -1 becomes the last row of the grid as it stands, so a test that changes the row count
        // has to do so before it calls Select.
        grid->SetRow(shape.start.y() < 0 ? grid->RowCount() - 1 : shape.start.y());
        for (const auto& [key, modifiers] : shape.keys)
            QTest::keyClick(grid->Widget(), key, modifiers);
    }
};

// Works out its own answers instead of using the numbers in the shape, which hold for the largest
// grid. "part of a column" shows why: its three steps down from row 1 end at row 4, the last row
// here, so on this grid the column is whole.
TEST_P(SelectedLines, AreTheLinesWhoseCellsAreAllSelected) {
    const SelectionShape& shape = GetParam();
    Select(shape);
    // Asked cell by cell, as a reader without the table's shortcuts would.
    QList<int> wholeRows;
    QList<int> wholeColumns;
    int selectedCells = 0;
    for (int row = 0; row < Table()->rowCount(); ++row) {
        // One unselected cell settles that the row is not whole, but the loop still visits the
        // rest, as the count of selected cells needs them.
        bool whole = true;
        for (int column = 0; column < Table()->columnCount(); ++column) {
            const bool selected = Table()->cellAt(row, column)->state().selected;
            whole = whole && selected;
            selectedCells += selected ? 1 : 0;
        }
        if (whole)
            wholeRows.append(row);
    }
    for (int column = 0; column < Table()->columnCount(); ++column) {
        bool whole = true;
        for (int row = 0; row < Table()->rowCount(); ++row)
            whole = whole && Table()->cellAt(row, column)->state().selected;
        if (whole)
            wholeColumns.append(column);
    }
    EXPECT_EQ(Table()->selectedRows(), wholeRows);
    EXPECT_EQ(Table()->selectedRowCount(), wholeRows.size());
    EXPECT_EQ(Table()->selectedColumns(), wholeColumns);
    EXPECT_EQ(Table()->selectedColumnCount(), wholeColumns.size());
    EXPECT_EQ(Table()->selectedCellCount(), selectedCells);
    // Runs from one before the first line to one past the last; neither of those exists, and both
    // have to answer no.
    for (int row = -1; row <= Table()->rowCount(); ++row)
        EXPECT_EQ(Table()->isRowSelected(row), wholeRows.contains(row)) << "row " << row;
    for (int column = -1; column <= Table()->columnCount(); ++column)
        EXPECT_EQ(Table()->isColumnSelected(column), wholeColumns.contains(column)) << "column " << column;
}

TEST_P(SelectedLines, AreAnsweredOnTheLargestGrid) {
    const SelectionShape& shape = GetParam();
    // MaxRow is the highest row index, so the count is one more. Less the fixed row, the table has
    // MaxRow rows, numbered 0 to MaxRow - 1.
    grid->SetRowCount(TStringGrid::MaxRow + 1);
    ASSERT_EQ(Table()->rowCount(), LastTableRow + 1);
    Select(shape);
    // Asking cell by cell would take far too long at this size, so the shape's written numbers are
    // the measure here.
    EXPECT_EQ(Table()->selectedRowCount(), shape.rows);
    EXPECT_EQ(Table()->selectedRows(), Consecutive(shape.firstRow, shape.rows));
    EXPECT_EQ(Table()->selectedColumnCount(), shape.columns);
    EXPECT_EQ(Table()->selectedColumns(), Consecutive(shape.firstColumn, shape.columns));
    // The edges of what is selected, and the table's own.
    for (const int row : {-1, 0, shape.firstRow - 1, shape.firstRow, shape.firstRow + shape.rows - 1,
                          shape.firstRow + shape.rows, LastTableRow, LastTableRow + 1}) {
        // The range is half open: with first row 1 and three rows, rows 1 to 3 are whole and row 4
        // is not.
        const bool whole = shape.rows > 0 && row >= shape.firstRow && row < shape.firstRow + shape.rows;
        EXPECT_EQ(Table()->isRowSelected(row), whole) << "row " << row;
    }
    for (int column = -1; column <= Table()->columnCount(); ++column) {
        const bool whole = column >= shape.firstColumn && column < shape.firstColumn + shape.columns;
        EXPECT_EQ(Table()->isColumnSelected(column), whole) << "column " << column;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SelectedLines, ::testing::ValuesIn(SelectionShapes),
                         [](const ::testing::TestParamInfo<SelectionShape>& info) {
                             // A test's name may hold only letters, digits and underscores, so
                             // "part of a row" becomes part_of_a_row. The shapes' names have to
                             // stay distinct, as googletest refuses duplicates.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(Accessibility, CellsThatLeaveTheGridAreDropped) {
    // Every case starts from the full 25 cells, which the case before it restores at its end.
    const struct {
        const char* what;
        bool rows; // else columns
        bool listening;
    } cases[] = {
        {"rows, a reader listening", true, true},
        {"columns, a reader listening", false, true},
        {"rows, nobody listening", true, false},
        {"columns, nobody listening", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only ids are kept for these cells: their interfaces are to be freed, and a pointer to
        // one could not be used afterwards.
        std::vector<QAccessible::Id> leaving;
        std::vector<std::pair<QAccessible::Id, QAccessibleInterface*>> staying;
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* cell = table->child(i);
            const int col = i % grid->ColCount();
            const int row = i / grid->ColCount();
            // Shrinking to three lines removes those with index 3 and 4, headers included: two
            // lines of five cells, so 10 leave and 15 stay.
            if ((c.rows ? row : col) >= 3)
                leaving.push_back(QAccessible::uniqueId(cell));
            else
                staying.emplace_back(QAccessible::uniqueId(cell), cell);
        }
        ASSERT_EQ(leaving.size(), 10u);
        SeenEvents().clear();
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(c.listening);
        c.rows ? grid->SetRowCount(3) : grid->SetColCount(3);
        // Unheard, the grid's new extent is found when a cell is next asked for.
        if (!c.listening) {
            EXPECT_TRUE(table->child(0));
        }
        // Switched on again in every case, because the lines inserted further down have to be
        // reported whether or not anyone was listening to the removal.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        for (const QAccessible::Id id : leaving)
            EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
        // A reader may hold on to a cell that stays, so both its id and its interface have to
        // remain the same.
        for (const auto& [id, cell] : staying) {
            EXPECT_EQ(QAccessible::accessibleInterface(id), cell);
            EXPECT_TRUE(cell->isValid());
        }
        EXPECT_EQ(GridTable()->CachedCellCount(), 15);
        const std::vector<SeenEvent> removed = EventsAbout(QAccessible::TableModelChanged, table);
        ASSERT_EQ(removed.size(), c.listening ? 1u : 0u);
        if (c.listening) {
            EXPECT_EQ(removed[0].change, c.rows ? QAccessibleTableModelChangeEvent::RowsRemoved
                                                : QAccessibleTableModelChangeEvent::ColumnsRemoved);
            EXPECT_EQ(c.rows ? removed[0].cells.top() : removed[0].cells.left(), 2);
            EXPECT_EQ(c.rows ? removed[0].cells.bottom() : removed[0].cells.right(), 3);
        }

        // The lines that come back are new cells of their own.
        SeenEvents().clear();
        c.rows ? grid->SetRowCount(5) : grid->SetColCount(5);
        const std::vector<SeenEvent> inserted = EventsAbout(QAccessible::TableModelChanged, table);
        ASSERT_EQ(inserted.size(), 1u);
        EXPECT_EQ(inserted[0].change, c.rows ? QAccessibleTableModelChangeEvent::RowsInserted
                                             : QAccessibleTableModelChangeEvent::ColumnsInserted);
        // The last cell, (4, 4), lies in the lines taken away and brought back whether rows or
        // columns changed. Its id must be a new one, or a reader would take it for the cell it
        // knew before.
        QAccessibleInterface* back = table->child(4 * grid->ColCount() + 4);
        ASSERT_TRUE(back && back->isValid());
        EXPECT_EQ(std::find(leaving.begin(), leaving.end(), QAccessible::uniqueId(back)), leaving.end());
    }
}

TEST_F(Accessibility, TheCellCacheStaysBoundedWhileAReaderWalksALargeGrid) {
    grid->SetRowCount(TStringGrid::MaxRow + 1);
    QAccessibleInterface* inView = TableCell(2, 1);
    const QAccessible::Id inViewId = QAccessible::uniqueId(inView);
    // The grid's cell (1, 101), far below the rows in view. Only its id is kept, since the walk
    // below is expected to have the cell dropped.
    const QAccessible::Id farId = QAccessible::uniqueId(Table()->cellAt(100, 0));
    int most = 0;
    // Each visit is a call of its own over the bus, with a turn of the event loop between them.
    for (int visit = 0; visit < 100000; ++visit) {
        // Four columns to a row, so the 100,000 visits cover table rows 0 to 24,999.
        ASSERT_TRUE(Table()->cellAt(visit / 4, visit % 4));
        // Delivers only the method calls queued for the grid's widget, which stands in for a whole
        // turn of the event loop on each visit.
        QCoreApplication::sendPostedEvents(grid->Widget(), QEvent::MetaCall);
        // The peak is kept and not the final size, so a cache that grew freely and was trimmed
        // only at the end would fail.
        most = std::max(most, GridTable()->CachedCellCount());
    }
    EXPECT_LE(most, GridAccessible::CellCacheLimit + 1);
    // The cells in view are kept; those far away were dropped and are made again when asked for.
    EXPECT_EQ(QAccessible::accessibleInterface(inViewId), inView);
    EXPECT_EQ(TableCell(2, 1), inView);
    // Has to be asked before the cellAt below, which makes the cell anew.
    EXPECT_EQ(QAccessible::accessibleInterface(farId), nullptr);
    QAccessibleInterface* far = Table()->cellAt(100, 0);
    ASSERT_TRUE(far && far->isValid());
    // Table row 100 and column 0 are the grid's row 101 and column 1.
    EXPECT_EQ(far->text(QAccessible::Name), grid->Cells(1, 101));
}

TEST_F(Accessibility, AScrollTellsOfEveryCellThatCameIntoViewOrLeftIt) {
    grid->SetColCount(8);
    grid->SetRowCount(40);
    // The scrolls follow one another on the same grid. "nowhere" sets the top row to the value it
    // already has, which must report nothing.
    const struct {
        const char* what;
        std::function<void()> scroll;
        bool moves;
    } scrolls[] = {
        {"one row down", [&] { grid->SetTopRow(grid->TopRow() + 1); }, true},
        {"two columns across", [&] { grid->SetLeftCol(grid->LeftCol() + 2); }, true},
        {"to the last cell with Ctrl+End",
         [&] { QTest::keyClick(grid->Widget(), Qt::Key_End, Qt::ControlModifier); }, true},
        {"nowhere", [&] { grid->SetTopRow(grid->TopRow()); }, false},
        {"back to the first cell with Ctrl+Home",
         [&] { QTest::keyClick(grid->Widget(), Qt::Key_Home, Qt::ControlModifier); }, true},
    };
    for (const auto& s : scrolls) {
        SCOPED_TRACE(s.what);
        // Taken from the grid's rectangles before and after the scroll; the difference between the
        // two lists says which events are due.
        const std::vector<bool> before = ShownCells();
        SeenEvents().clear();
        s.scroll();
        const std::vector<bool> after = ShownCells();
        // Checks the scroll itself: one that was meant to move the grid and did not would let the
        // comparisons below pass without any event.
        EXPECT_EQ(before != after, s.moves);
        for (std::size_t i = 0; i < after.size(); ++i) {
            QAccessibleInterface* cell = table->child(static_cast<int>(i));
            const int col = static_cast<int>(i) % grid->ColCount();
            const int row = static_cast<int>(i) / grid->ColCount();
            SCOPED_TRACE(testing::Message() << "cell (" << col << ", " << row << ")");
            // A cell that came into view is told shown once and one that left it hidden once; a
            // cell that stayed in or out gets neither event.
            EXPECT_EQ(CountEvents(QAccessible::ObjectShow, cell), !before[i] && after[i] ? 1 : 0);
            EXPECT_EQ(CountEvents(QAccessible::ObjectHide, cell), before[i] && !after[i] ? 1 : 0);
            EXPECT_EQ(cell->state().offscreen, !after[i]);
        }
    }
}

TEST_F(Accessibility, ALabelIsNamedByItsCaptionAndAPressNamesTheCity) {
    // Rows in view, the last two taken again: the older labels are freed and the new ones answer.
    const struct {
        int row;
        const char* name; // UTF-8
    } cases[] = {{1, "Paris"}, {2, "A & B"}, {3, "<b>Rome</b>"}, {1, ""}, {2, "القاهرة"}};
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(Add(QString::number(c.row), name).has_value());
        TStaticText* label = LabelOf(c.row);
        ASSERT_TRUE(label);
        // The rectangle compared below means something only once the label has been laid over its
        // cell and shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->Widget()->isVisible(); }));
        QAccessibleInterface* iface = InterfaceOf(label);
        ASSERT_TRUE(iface && iface->isValid());
        EXPECT_EQ(iface->role(), QAccessible::StaticText);
        // The caption to the letter: "A & B" keeps its ampersand and "<b>Rome</b>" its tags.
        EXPECT_EQ(iface->text(QAccessible::Name), name);
        // A reader walking the window finds the label where it lies, over its cell.
        const std::vector<QAccessibleInterface*> found =
            FindAll(QAccessible::queryAccessibleInterface(Window()), QAccessible::StaticText, name);
        // Looks for this very interface among the matches, since another static text in the window
        // may have the same name.
        EXPECT_NE(std::find(found.begin(), found.end(), iface), found.end());
        EXPECT_EQ(iface->rect(), QRect(label->Widget()->mapToGlobal(QPoint()), label->Widget()->size()));
        QAccessibleActionInterface* actions = iface->actionInterface();
        ASSERT_TRUE(actions);
        // "click" first: the name screen readers on the desktop's bus look for, and its default action.
        ASSERT_EQ(actions->actionNames(),
                  (QStringList{QStringLiteral("click"), QAccessibleActionInterface::pressAction()}));
        // The press leads to a modal box, which waits for an answer, so it runs inside
        // CaptureModalBox, which returns what the box showed.
        const std::optional<SeenBox> box =
            CaptureModalBox([&] { actions->doAction(QAccessibleActionInterface::pressAction()); });
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->text, QStringLiteral("City : ") + name);
        EXPECT_EQ(box->title, Application->Title());
    }
}

// Adds a label of its own whose handler notes the sender instead of opening a box, so clicks can
// be counted. Application owns the label, so the base class's TearDown frees it along with the
// form unless the test has done so already.
class LabelPress : public Accessibility {
protected:
    void SetUp() override {
        Accessibility::SetUp();
        label = new TStaticText(Application);
        label->SetCaption(QStringLiteral("Oslo"));
        label->SetParent(form);
        label->OnClick = [this](TObject* sender) { senders.push_back(sender); };
        iface = InterfaceOf(label);
        ASSERT_TRUE(iface && iface->actionInterface());
    }

    void Press() { iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }
    void Click() {
        // Sent to the form's window and not to the label's widget, so Qt has to find the label
        // under the point as it does for a real click. That is why the label's centre is given in
        // the window's coordinates.
        QTest::mouseClick(form->Widget()->windowHandle(), Qt::LeftButton, {},
                          label->Widget()->mapTo(Window(), label->Widget()->rect().center()));
    }

    TStaticText* label = nullptr;
    QAccessibleInterface* iface = nullptr;
    // One entry for each time OnClick ran, in order.
    std::vector<TObject*> senders;
};

TEST_F(LabelPress, RaisesOnClickAsAClickDoesFromTheEventLoop) {
    // The real click comes first, as the pattern the press has to match: one call, with the label
    // itself as the sender.
    Click();
    ASSERT_EQ(senders, std::vector<TObject*>{label});
    Press();
    // Not inside the press: the click comes from the event loop, as a real one does.
    EXPECT_EQ(senders.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return senders.size() == 2; }));
    EXPECT_EQ(senders, (std::vector<TObject*>{label, label}));
}

TEST_F(LabelPress, EachOfItsActionsClicksItAndNoOtherNameDoes) {
    // Names have to match exactly. "Click" with a capital and the empty name are no actions of the
    // label, and the show-menu action is a name Qt defines but the label does not offer.
    const struct {
        QString action;
        bool clicks;
    } cases[] = {
        {QStringLiteral("click"), true},
        {QAccessibleActionInterface::pressAction(), true},
        {QStringLiteral("Click"), false},
        {QAccessibleActionInterface::showMenuAction(), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        senders.clear();
        iface->actionInterface()->doAction(c.action);
        // Runs everything still queued, so that a click wrongly posted for one of the other names
        // would be in the list before it is checked.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(senders, c.clicks ? std::vector<TObject*>{label} : std::vector<TObject*>{});
    }
}

TEST_F(LabelPress, AFailingHandlerIsReportedAsAfterAClick) {
    // Takes the place of the counting handler from SetUp, so senders plays no part here.
    label->OnClick = [](TObject*) {
        throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
    };
    for (const bool press : {false, true}) {
        SCOPED_TRACE(press ? "press" : "click");
        const std::optional<SeenBox> box = CaptureModalBox([&] { press ? Press() : Click(); });
        ASSERT_TRUE(box.has_value());
        // The closing full stop is not in the exception's message; the report adds it.
        EXPECT_EQ(box->text, u"'x' is not a valid integer value.");
        EXPECT_EQ(box->icon, QMessageBox::Critical);
    }
}

TEST_F(LabelPress, ADisabledLabelOffersNoPress) {
    label->SetEnabled(false);
    EXPECT_TRUE(iface->actionInterface()->actionNames().isEmpty());
    // Pressed although no action is offered, as a reader might that had read the names before the
    // label was disabled.
    Press();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(senders.empty());
}

TEST_F(LabelPress, ALabelFreedBeforeItsPressRunsTakesThePressWithIt) {
    Press();
    // The press is queued but has not run yet. Were it to outlive the label, the event loop would
    // call into a freed object.
    delete label;
    // The label is gone from Application's list as well, so TearDown does not free it a second
    // time.
    label = nullptr;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(senders.empty());
}

TEST_F(Accessibility, MessageBoxesExposeTheirWholeText) {
    // The texts that the box's labels name, and whether the box broke its text over lines.
    struct Exposed {
        std::vector<QString> names;
        bool wrapped = false;
    };
    // Opens a box and, while it is up, copies the names of its static texts and looks for a line
    // break in its labels. All of it has to be copied there and then, as the box does not outlast
    // the call.
    const auto expose = [](const std::function<void()>& open) {
        Exposed exposed;
        const std::optional<SeenBox> box = CaptureModalBox(open, [&](QWidget* shown) {
            Walk(QAccessible::queryAccessibleInterface(shown), [&](QAccessibleInterface* iface) {
                if (iface->role() == QAccessible::StaticText && !iface->text(QAccessible::Name).isEmpty())
                    exposed.names.push_back(iface->text(QAccessible::Name));
            });
            // Looks at the text the label displays, where a line break stands, and not at the
            // accessible name, which must not have one.
            for (const QLabel* label : shown->findChildren<QLabel*>())
                exposed.wrapped = exposed.wrapped || label->text().contains(u'\n');
            // Closes the box once it has been read; its modal loop would otherwise keep waiting.
            QTest::keyClick(shown, Qt::Key_Enter);
        });
        EXPECT_TRUE(box.has_value());
        return exposed;
    };
    QWidget* button = form->Add_City->Widget();
    const auto clickAddCity = [&] { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); };

    TypeInto(form->Row_Num, QStringLiteral("abc"));
    // Compared as a whole list, so a second text or the message split in two would fail as well.
    EXPECT_EQ(expose(clickAddCity).names,
              std::vector<QString>{QStringLiteral("'abc' is not a valid integer value.")});

    // A name far wider than half the screen: the box shows it over several lines, but a reader gets
    // it whole, as one text.
    const QString name = QStringLiteral("Llanfair pwllgwyngyll gogerych wyrndrobwll llantysilio gogogoch ")
                             .repeated(8)
                             .trimmed();
    ASSERT_FALSE(Add(QStringLiteral("1"), name).has_value());
    QAccessibleActionInterface* press = InterfaceOf(LabelOf(1))->actionInterface();
    const Exposed city = expose([&] { press->doAction(QAccessibleActionInterface::pressAction()); });
    // Without a wrapped box the next check would prove little, as a text on one line is exposed
    // whole anyway.
    EXPECT_TRUE(city.wrapped);
    // One entry, with the name as typed and no line break in it.
    EXPECT_EQ(city.names, std::vector<QString>{QStringLiteral("City : ") + name});
}

} // namespace
