// Input no city has: a megabyte pasted into an edit box, and texts that look like message patterns.
// Each goes through the real form with real input; the box that answers it must stay on the screen,
// show the text as typed (wrapped, or cut short when the screen cannot hold it), and close, and the
// program must go on.

#include "forms/Unit1.h"
#include "tests/support/BoxCloser.h"
#include "tests/support/MainForm.h"
#include "tests/support/ModalBox.h"
#include "ui/Application.h"
#include "ui/StaticText.h"
#include "ui/TextBudget.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr qsizetype Million = 1'000'000;

QString Words(qsizetype length) {
    QString text;
    text.reserve(length + 16);
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("Word%1 ").arg(i % 977);
    text.truncate(length);
    return text;
}

QString OneWord(qsizetype length) {
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        text += QChar(static_cast<char16_t>(u'a' + i % 26));
    return text;
}

class BadInput : public MainFormTest {
protected:
    void TearDown() override {
        MainFormTest::TearDown();
        QApplication::clipboard()->clear();
    }

    QPoint Middle(const QWidget* widget) const {
        return widget->mapTo(form->Widget(), widget->rect().center());
    }

    // As a person enters a text too long to type: select all, paste.
    void Paste(TEdit* edit, const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::mouseClick(WindowHandle(), Qt::LeftButton, {}, Middle(edit->Widget()));
        QTest::keyClick(WindowHandle(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(WindowHandle(), Qt::Key_V, Qt::ControlModifier);
    }

    void Type(TEdit* edit, const QString& text) {
        QTest::mouseClick(WindowHandle(), Qt::LeftButton, {}, Middle(edit->Widget()));
        QTest::keyClick(WindowHandle(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(WindowHandle(), Qt::Key_Delete);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, WindowHandle(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    void ClickAdd() {
        QTest::mouseClick(WindowHandle(), Qt::LeftButton, {}, Middle(form->Add_City->Widget()));
    }

    struct Shown {
        SeenBox box;
        QString text;
        QRect screen;
        bool wraps = false;
    };

    // The box that the click opens, read and closed with Enter; nothing if none came or it did not close.
    std::optional<Shown> Answer(const std::function<void()>& click) {
        Shown shown;
        auto seen = CaptureModalBox(
            click,
            [&](QWidget* box) {
                shown.text = BoxCloser::ShownText(box);
                if (const auto* label = box->findChild<const QLabel*>(QStringLiteral("qt_msgbox_label")))
                    shown.wraps = label->wordWrap() || shown.text.contains(u'\n');
                shown.screen = box->screen()->availableGeometry();
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            },
            60'000);
        if (!seen)
            return std::nullopt;
        shown.box = *seen;
        return shown;
    }

    // The program still adds a city, and lays its label over its cell.
    void ExpectStillAdding() {
        Type(form->Row_Num, QStringLiteral("2"));
        Type(form->City_name, QStringLiteral("Paris"));
        ClickAdd();
        ASSERT_EQ(form->StringGrid1->Cells(2, 2), QStringLiteral("Paris"));
        auto* label = dynamic_cast<TStaticText*>(form->StringGrid1->Objects(1, 2));
        ASSERT_NE(label, nullptr);
        QTRY_COMPARE(label->BoundsRect(), QRect(163, 260, 64, 24));
    }
};

struct HugeCase {
    const char* name;
    bool inRow; // else the city's name
    QString (*make)(qsizetype);
};

class HugeText : public BadInput, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugeText, TheBoxStaysOnTheScreenShowsTheTextShortenedAndCloses) {
    const HugeCase& c = GetParam();
    const QString text = c.make(Million);
    QString expected;
    std::function<void()> click;
    if (c.inRow) {
        Paste(form->Row_Num, text);
        Type(form->City_name, QStringLiteral("Oslo"));
        ASSERT_EQ(form->Row_Num->Text().size(), Million);
        expected = u'\'' + text + QStringLiteral("' is not a valid integer value.");
        click = [this] { ClickAdd(); };
    } else {
        Type(form->Row_Num, QStringLiteral("1"));
        Paste(form->City_name, text);
        ASSERT_EQ(form->City_name->Text().size(), Million);
        ClickAdd();
        auto* label = dynamic_cast<TStaticText*>(form->StringGrid1->Objects(1, 1));
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(label->Caption(), text);
        QTRY_COMPARE(label->BoundsRect(), QRect(163, 235, 64, 24));
        expected = QStringLiteral("City : ") + text;
        click = [this, label] {
            QTest::mouseClick(WindowHandle(), Qt::LeftButton, {}, Middle(label->Widget()));
        };
    }

    const auto shown = Answer(click);
    ASSERT_TRUE(shown) << "no box came, or it did not close on Enter";
    EXPECT_TRUE(shown->screen.contains(shown->box.geometry))
        << "box at " << shown->box.geometry.x() << ", " << shown->box.geometry.y() << ", "
        << shown->box.geometry.width() << " x " << shown->box.geometry.height();
    EXPECT_TRUE(shown->wraps);
    EXPECT_TRUE(shown->text.endsWith(u'\u2026')) << "a megabyte cannot fit on any screen";
    EXPECT_LT(shown->text.size(), expected.size());
    EXPECT_TRUE(ShowsText(shown->text, expected)) << shown->text.left(200).toStdString();
    if (c.inRow) {
        EXPECT_EQ(form->StringGrid1->Objects(1, 1), nullptr);
        EXPECT_EQ(form->StringGrid1->Cells(2, 1), QString());
    }
    ExpectStillAdding();
}

INSTANTIATE_TEST_SUITE_P(Megabyte, HugeText,
                         ::testing::Values(HugeCase{"RowOfWords", true, Words},
                                           HugeCase{"RowOfOneWord", true, OneWord},
                                           HugeCase{"CityOfWords", false, Words},
                                           HugeCase{"CityOfOneWord", false, OneWord}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cell shows only the beginning of a long name, so only a beginning is drawn: the cell of a
// megabyte looks exactly as that of its first 40 characters, which reach well past the cell's edge
// (and show more than its first 4 do).
TEST_F(BadInput, AMegabyteNameDrawsInItsCellAsItsBeginningDoes) {
    const auto cellOf = [this](qsizetype length) {
        Paste(form->City_name, OneWord(length));
        ClickAdd();
        TStringGrid* grid = form->StringGrid1;
        EXPECT_EQ(grid->Cells(2, 1).size(), length);
        const QRect cell = grid->CellRect(2, 1).ToQRect().translated(grid->ClientRect().topLeft());
        return grid->Widget()->grab(cell).toImage();
    };
    Type(form->Row_Num, QStringLiteral("1"));
    const QImage whole = cellOf(Million);
    const QImage beginning = cellOf(40);
    EXPECT_EQ(whole, beginning);
    EXPECT_NE(beginning, cellOf(4));
}

// The user's text is inserted into the message as it is: never read as a pattern of its own.
struct PatternCase {
    const char* name;
    const char16_t* row;
    const char16_t* city;
    const char16_t* box; // what the box shows, exactly
};

class PatternText : public BadInput, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternText, TheBoxShowsTheTextAsTyped) {
    const PatternCase& c = GetParam();
    Type(form->Row_Num, QString::fromUtf16(c.row));
    Type(form->City_name, QString::fromUtf16(c.city));
    std::function<void()> click = [this] { ClickAdd(); };
    if (QString::fromUtf16(c.row) == u"1") {
        ClickAdd();
        auto* label = dynamic_cast<TStaticText*>(form->StringGrid1->Objects(1, 1));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(form->StringGrid1->Cells(2, 1), QString::fromUtf16(c.city));
        ASSERT_TRUE(QTest::qWaitFor([label] { return label->Widget()->isVisible() && label->Top() == 235; }));
        click = [this, label] {
            QTest::mouseClick(WindowHandle(), Qt::LeftButton, {}, Middle(label->Widget()));
        };
    }
    const auto shown = Answer(click);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, QString::fromUtf16(c.box));
    EXPECT_EQ(shown->box.title, Application->Title());
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternText,
                         ::testing::Values(PatternCase{"PrintfInRow", u"%s%d%n%p%x%%", u"Oslo",
                                                       u"'%s%d%n%p%x%%' is not a valid integer value."},
                                           PatternCase{"QtArgsInRow", u"%1%2%L1", u"Oslo",
                                                       u"'%1%2%L1' is not a valid integer value."},
                                           PatternCase{"PatternOfTheMessageInRow", u"'%s' is not", u"Oslo",
                                                       u"''%s' is not' is not a valid integer value."},
                                           PatternCase{"PrintfInCity", u"1", u"%s%n%d%%", u"City : %s%n%d%%"},
                                           PatternCase{"QtArgsInCity", u"1", u"%1 %2", u"City : %1 %2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A text longer than an edit box can afford is refused whole, before Qt lays it out, whichever way
// it is pasted: the error box says so, and the box keeps its text. A text of just the length it
// affords goes in whole.
enum class PasteWay { CtrlV, ShiftInsert, ContextMenu };

struct BudgetCase {
    const char* name;
    PasteWay way;
    qsizetype length;
    bool refused;
};

class PasteBudget : public BadInput, public ::testing::WithParamInterface<BudgetCase> {
protected:
    void PasteBy(PasteWay way) {
        QWidget* edit = form->City_name->Widget();
        QTest::mouseClick(WindowHandle(), Qt::LeftButton, {}, Middle(edit));
        QTest::keyClick(WindowHandle(), Qt::Key_A, Qt::ControlModifier);
        if (way == PasteWay::CtrlV) {
            QTest::keyClick(WindowHandle(), Qt::Key_V, Qt::ControlModifier);
        } else if (way == PasteWay::ShiftInsert) {
            QTest::keyClick(WindowHandle(), Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            QTest::mouseClick(WindowHandle(), Qt::RightButton, {}, Middle(edit));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << "no context menu";
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            const QList<QAction*> actions = menu->actions();
            const auto found = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
                return action->text().startsWith(QStringLiteral("&Paste"));
            });
            ASSERT_NE(found, actions.end()) << "no Paste in the context menu";
            QAction* paste = *found;
            ASSERT_TRUE(paste->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        }
    }
};

TEST_P(PasteBudget, ATextTheBoxCannotAffordIsRefusedWholeAndTheBoxKeepsItsText) {
    const BudgetCase& c = GetParam();
    ASSERT_EQ(AffordableEditText(), EditTextCapacity) << "the tests run under no limit of address space";
    Type(form->City_name, QStringLiteral("Oslo"));
    QApplication::clipboard()->setText(OneWord(c.length));
    const auto box = CaptureModalBox([&] { PasteBy(c.way); }, {}, c.refused ? 30'000 : 100);
    if (!c.refused) {
        EXPECT_FALSE(box) << box->text.toStdString();
        EXPECT_EQ(form->City_name->Text().size(), c.length);
        return;
    }
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(box->title, Application->Title());
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    // The box wraps its text over lines.
    EXPECT_EQ(QString(box->text).replace(u'\n', u' ').toStdString(),
              "The text is too long for City_name: it would hold 2,097,153 characters, "
              "and it takes at most 2,097,152; its text stays as it was.");
    EXPECT_EQ(form->City_name->Text().toStdString(), "Oslo");
    ExpectStillAdding();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PasteBudget,
    ::testing::Values(BudgetCase{"CtrlVOneTooMany", PasteWay::CtrlV, EditTextCapacity + 1, true},
                      BudgetCase{"ShiftInsertOneTooMany", PasteWay::ShiftInsert, EditTextCapacity + 1, true},
                      BudgetCase{"ContextMenuOneTooMany", PasteWay::ContextMenu, EditTextCapacity + 1, true},
                      BudgetCase{"CtrlVJustEnough", PasteWay::CtrlV, EditTextCapacity, false},
                      BudgetCase{"ContextMenuAWord", PasteWay::ContextMenu, 12, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a box affords under a limit of the address space: half of what is left, at the measured cost
// of a character, and never more than the capacity.
TEST(EditTextBudget, IsHalfTheAddressSpaceLeftAtItsCostPerCharacterUpToTheCapacity) {
    constexpr unsigned long long MiB = 1 << 20;
    const unsigned long long used = 500 * MiB;
    struct Row {
        std::optional<unsigned long long> limit;
        qsizetype expected;
    } rows[] = {
        {std::nullopt, EditTextCapacity},
        // 100 MiB left: half of it, 52,428,800 bytes, at 100 bytes a character.
        {used + 100 * MiB, 524'288},
        {used + 300 * MiB, 1'572'864},
        {used + 1024 * MiB, EditTextCapacity},
        {used, 0},
        {used / 2, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AffordableEditText(row.limit, used), row.expected)
            << (row.limit ? std::to_string(*row.limit) : std::string("no limit"));
}

} // namespace
