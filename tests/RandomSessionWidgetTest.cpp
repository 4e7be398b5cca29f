// A long random session through real input: typing, pasting, clicking, scrolling and resizing, with
// every box that opens closed by Enter or Esc. After each action the labels, the cells and the boxes
// seen must be what the actions so far give, and the program must still answer.
//
// Reproducible: CITYGRID_SEED picks the seed (printed with every failure), CITYGRID_SESSION_ACTIONS
// the number of actions.

#include "core/Exception.h"
#include "forms/Unit1.h"
#include "tests/support/Addition.h"
#include "tests/support/BoxCloser.h"
#include "tests/support/CityLabels.h"
#include "tests/support/MainForm.h"
#include "tests/support/WindowPixels.h"
#include "ui/Application.h"
#include "ui/StaticText.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t DefaultSeed = 20261218;
constexpr int DefaultActions = 20000;
constexpr qsizetype PasteLength = 1 << 20; // characters: at least a megabyte in any encoding
// A text longer than this is replaced, not typed into: every key into a megabyte costs a relayout.
constexpr qsizetype LongText = 1 << 16;
// Generous bounds for a program that no longer answers; a slow machine stays far inside them.
constexpr int AnswerTimeoutMs = 120'000;
// Actions between two comparisons of the window's pixels with a fresh paint of it.
constexpr int PixelCheckInterval = 10;
constexpr auto HangDeadline = std::chrono::minutes(5);

std::uint64_t SeedFromEnvironment() {
    const QByteArray value = qgetenv("CITYGRID_SEED");
    bool ok = false;
    const std::uint64_t seed = value.toULongLong(&ok, 0);
    return ok ? seed : DefaultSeed;
}

int ActionsFromEnvironment() {
    bool ok = false;
    const int actions = qEnvironmentVariableIntValue("CITYGRID_SESSION_ACTIONS", &ok);
    return ok && actions > 0 ? actions : DefaultActions;
}

// Ends the process when the session stops making progress: an action that hangs inside the program
// never returns to the test, so only another thread can tell.
class Watchdog {
public:
    explicit Watchdog(std::uint64_t seed)
        : seed_(seed)
        , last_(std::chrono::steady_clock::now())
        , thread_([this] { Watch(); }) {}

    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Progress(int action, std::string what) {
        std::lock_guard lock(mutex_);
        action_ = action;
        what_ = std::move(what);
        last_ = std::chrono::steady_clock::now();
    }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::seconds(1));
            if (!stop_ && std::chrono::steady_clock::now() - last_ > HangDeadline) {
                std::fprintf(stderr, "random session hangs: seed %llu, action %d (%s) did not end\n",
                             static_cast<unsigned long long>(seed_), action_, what_.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::uint64_t seed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    int action_ = 0;
    std::string what_ = "start";
    std::chrono::steady_clock::time_point last_;
    std::thread thread_;
};

// Texts of every kind a person can produce, from digits to control characters and emoji.
class TextMaker {
public:
    explicit TextMaker(std::mt19937_64& rng)
        : rng_(rng) {}

    char32_t Character() {
        struct Range {
            char32_t first, last;
            int weight;
        };
        static constexpr Range ranges[] = {
            {U'0', U'9', 14},      {U' ', U'~', 20},       {0x00A0, 0x024F, 6},   {0x0370, 0x052F, 4},
            {0x0590, 0x06FF, 4},   {0x0900, 0x097F, 2},    {0x0E00, 0x0E7F, 2},   {0x3040, 0x30FF, 2},
            {0x4E00, 0x9FFF, 4},   {0xAC00, 0xD7A3, 2},    {0x0300, 0x036F, 3},   {0x200B, 0x200F, 2},
            {0x2028, 0x202E, 2},   {0x2066, 0x2069, 1},    {0xFE00, 0xFE0F, 1},   {0xFEFF, 0xFEFF, 1},
            {0xFFF9, 0xFFFF, 1},   {0xE000, 0xF8FF, 1},    {0x1F300, 0x1FAFF, 4}, {0x10000, 0x1FFFF, 2},
            {0x20000, 0x2A6DF, 2}, {0xF0000, 0x10FFFD, 1}, {0x00, 0x1F, 6},       {0x7F, 0x9F, 2},
        };
        static const int total = [] {
            int sum = 0;
            for (const Range& r : ranges)
                sum += r.weight;
            return sum;
        }();
        int pick = Int(0, total - 1);
        for (const Range& r : ranges) {
            if (pick < r.weight)
                return static_cast<char32_t>(Int(static_cast<int>(r.first), static_cast<int>(r.last)));
            pick -= r.weight;
        }
        return U'?';
    }

    QString Text(int length) {
        QString text;
        for (int i = 0; i < length; ++i) {
            const char32_t c = Character();
            text += QString::fromUcs4(&c, 1);
        }
        return text;
    }

    // What a person types for a row: mostly numbers the grid has, some it does not, some no number.
    QString Row() {
        static const char16_t* const rows[] = {
            u"1",      u"2",      u"3",         u"4",          u" 1",         u"+2",      u"$3",      u"0x4",
            u"x1",     u"X2",     u"0X3",       u"00004",      u"0",          u"-0",      u"5",       u"-1",
            u"4 ",     u"\t3",    u"$FFFFFFFF", u"2147483647", u"2147483648", u"1048575", u"1048576", u"",
            u"\uFF13", u"\u0663", u"%s",        u"%d%n",       u"1e1",        u"0x",      u"--1",
        };
        if (Int(0, 9) == 0)
            return QString::number(Int(-100000, 100000));
        return QString::fromUtf16(rows[Int(0, static_cast<int>(std::size(rows)) - 1)]);
    }

    // A megabyte to paste, as a pasted document is: words of one script with blanks between them, or
    // one endless word; now and then anything at all. (Qt's edit box takes seconds to lay out a
    // megabyte that changes script at every character, so that stays rare.)
    QString Paste() {
        static constexpr std::pair<char32_t, char32_t> scripts[] = {
            {U'a', U'z'},     {0x00C0, 0x017F}, {0x0410, 0x044F},   {0x03B1, 0x03C9},
            {0x05D0, 0x05EA}, {0x0627, 0x064A}, {0x0915, 0x0939},   {0x0E01, 0x0E2E},
            {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0x1F300, 0x1F5FF}, {U'0', U'9'},
        };
        const bool mixed = Int(0, 7) == 0;
        const auto [first, last] = scripts[Int(0, static_cast<int>(std::size(scripts)) - 1)];
        const bool words = Int(0, 1) == 0;
        QString text;
        text.reserve(PasteLength + 16);
        while (text.size() < PasteLength) {
            for (int n = Int(1, 12); n > 0; --n) {
                const char32_t c =
                    mixed ? Character()
                          : static_cast<char32_t>(Int(static_cast<int>(first), static_cast<int>(last)));
                if (c != U' ')
                    text += QString::fromUcs4(&c, 1);
            }
            if (words)
                text += u' ';
        }
        text.truncate(PasteLength);
        if (text.back().isHighSurrogate())
            text.chop(1);
        return text;
    }

    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

private:
    std::mt19937_64& rng_;
};

// The key a character comes with: what a keyboard gives for it, or none when no key has it.
Qt::Key KeyOf(char32_t c) {
    switch (c) {
    case U'\b':
        return Qt::Key_Backspace;
    case U'\t':
        return Qt::Key_Tab;
    case U'\n':
    case U'\r':
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x7F:
        return Qt::Key_Delete;
    default:
        break;
    }
    if (c >= U' ' && c <= 0xFF && c != 0x7F && (c < 0x80 || c >= 0xA0)) {
        // Letter keys carry the capital's code.
        const char32_t capital = QChar::toUpper(c);
        return static_cast<Qt::Key>(capital <= 0xFF ? capital : c);
    }
    return Qt::Key_unknown;
}

// A box the program must show: its caption and its text.
struct ExpectedBox {
    QString title;
    QString text;
};

class RandomSession : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        grid_ = form->StringGrid1;

        // The button's handler, seen from outside: what the texts at the moment of the click must
        // give, and the label a successful click makes, whose own clicks are seen the same way.
        const TNotifyEvent add = form->Add_City->OnClick;
        ASSERT_TRUE(add);
        form->Add_City->OnClick = [this, add](TObject* sender) { AddCityClicked(add, sender); };
    }

    void TearDown() override {
        closer_.reset();
        MainFormTest::TearDown();
        QApplication::clipboard()->clear();
    }

    void AddCityClicked(const TNotifyEvent& add, TObject* sender) {
        const QString row = form->Row_Num->Text();
        const QString city = form->City_name->Text();
        const ExpectedAddition outcome = ExpectAddition(row, *grid_);
        const std::optional<int> number = outcome.row;
        if (!number)
            expected_.push_back({Application->Title(), outcome.refusal});
        try {
            add(sender);
        } catch (...) {
            ++refused_;
            if (number)
                Fault(QStringLiteral("the row \"%1\" was refused").arg(Escaped(row)));
            throw;
        }
        if (!number) {
            Fault(QStringLiteral("the row \"%1\" was taken").arg(Escaped(row)));
            return;
        }
        ++added_;
        cities_[*number] = city;
        auto* label = dynamic_cast<TStaticText*>(grid_->Objects(1, *number));
        if (!label) {
            Fault(QStringLiteral("row %1 has no label after its city was added").arg(*number));
            return;
        }
        const TNotifyEvent click = label->OnClick;
        label->OnClick = [this, label, click](TObject* clicked) {
            ++labelClicks_;
            expected_.push_back({Application->Title(), QStringLiteral("City : ") + label->Caption()});
            if (click)
                click(clicked);
        };
    }

    void Fault(const QString& what) {
        if (fault_.isEmpty())
            fault_ = what;
    }

    // A random point of the part of a widget's rectangle that the window shows, in window
    // coordinates; nothing when none of it shows.
    std::optional<QPoint> VisiblePoint(const QWidget* widget, QRect local = {}) {
        const QWidget* window = form->Widget();
        if (!widget || !widget->isVisible())
            return std::nullopt;
        if (local.isNull())
            local = widget->rect();
        QRect visible(widget->mapTo(window, local.topLeft()), local.size());
        for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
            visible &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
        visible &= window->rect();
        if (visible.isEmpty())
            return std::nullopt;
        // One draw after the other: the order of a call's arguments is the compiler's choice, and the
        // same seed must give the same session in every build.
        const int x = text_->Int(visible.left(), visible.right());
        const int y = text_->Int(visible.top(), visible.bottom());
        return QPoint(x, y);
    }

    void Click(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(WindowHandle(), Qt::LeftButton, modifiers, at);
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(WindowHandle(), key, modifiers);
    }

    void Type(const QString& text) {
        for (char32_t c : text.toUcs4())
            QTest::sendKeyEvent(QTest::Click, WindowHandle(), KeyOf(c), QString::fromUcs4(&c, 1),
                                Qt::NoModifier);
    }

    // Mostly the name: a row box full of anything refuses every click.
    TEdit* RandomEdit() { return text_->Int(0, 2) == 0 ? form->Row_Num : form->City_name; }

    // Puts the focus into an edit box as a person does, with a click into it, and makes sure a long
    // text is replaced rather than typed into.
    bool FocusEdit(TEdit* edit) {
        const auto at = VisiblePoint(edit->Widget());
        if (!at)
            return false;
        Click(*at);
        if (edit->Text().size() > LongText || text_->Int(0, 1) == 0)
            Key(Qt::Key_A, Qt::ControlModifier);
        return true;
    }

    std::string TypeText() {
        TEdit* edit = RandomEdit();
        if (!FocusEdit(edit))
            return "typing: the box is out of view";
        const QString text = text_->Text(text_->Int(1, 16));
        Type(text);
        return "typed \"" + Escaped(text).toStdString() + "\" into " + edit->Name().toStdString();
    }

    std::string TypeRow() {
        if (!FocusEdit(form->Row_Num))
            return "typing a row: the box is out of view";
        Key(Qt::Key_A, Qt::ControlModifier);
        const QString row = text_->Row();
        if (row.isEmpty())
            Key(Qt::Key_Delete);
        Type(row);
        return "typed the row \"" + Escaped(row).toStdString() + "\"";
    }

    std::string EditKeys() {
        static const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Backspace, {}},
            {Qt::Key_Delete, {}},
            {Qt::Key_Left, {}},
            {Qt::Key_Right, Qt::ShiftModifier},
            {Qt::Key_Home, {}},
            {Qt::Key_End, Qt::ShiftModifier},
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_Y, Qt::ControlModifier},
            {Qt::Key_C, Qt::ControlModifier},
            {Qt::Key_X, Qt::ControlModifier},
            {Qt::Key_V, Qt::ControlModifier},
            {Qt::Key_Return, {}},
            {Qt::Key_Enter, Qt::KeypadModifier},
            {Qt::Key_Escape, {}},
            {Qt::Key_Space, {}},
            {Qt::Key_Tab, {}},
            {Qt::Key_Backtab, Qt::ShiftModifier},
            {Qt::Key_Insert, {}},
            {Qt::Key_F1, {}},
            {Qt::Key_Menu, {}},
        };
        std::string what = "keys";
        for (int n = text_->Int(1, 4); n > 0; --n) {
            const auto& [key, modifiers] = keys[text_->Int(0, static_cast<int>(std::size(keys)) - 1)];
            // A paste of a megabyte is an action of its own.
            if (key == Qt::Key_V && QApplication::clipboard()->text().size() > LongText)
                continue;
            Key(key, modifiers);
            what += ' ';
            what += QKeySequence(key | modifiers).toString().toStdString();
        }
        return what;
    }

    std::string Paste() {
        TEdit* edit = RandomEdit();
        if (!FocusEdit(edit))
            return "paste: the box is out of view";
        QApplication::clipboard()->setText(text_->Paste());
        ++pastes_;
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_V, Qt::ControlModifier);
        return "pasted a megabyte into " + edit->Name().toStdString();
    }

    std::string PressButton() {
        QWidget* button = form->Add_City->Widget();
        if (text_->Int(0, 4) == 0) {
            // The focused button takes Enter and the space bar.
            if (const auto at = VisiblePoint(form->Row_Num->Widget())) {
                Click(*at);
                Key(Qt::Key_Tab);
                Key(text_->Int(0, 1) ? Qt::Key_Space : Qt::Key_Return);
                return "pressed Add_City with a key";
            }
        }
        const auto at = VisiblePoint(button);
        if (!at)
            return "click on Add_City: out of view";
        Click(*at);
        return "clicked Add_City";
    }

    std::string ClickLabel() {
        std::vector<std::pair<int, TStaticText*>> shown;
        for (int row = 1; row < grid_->RowCount(); ++row)
            if (auto* label = dynamic_cast<TStaticText*>(grid_->Objects(1, row)))
                if (label->Widget()->isVisible())
                    shown.emplace_back(row, label);
        if (shown.empty())
            return "label click: no label in view";
        const auto [row, label] = shown[text_->Int(0, static_cast<int>(shown.size()) - 1)];
        const auto at = VisiblePoint(label->Widget());
        if (!at)
            return "label click: the label of row " + std::to_string(row) + " is scrolled out of the window";
        const int before = labelClicks_;
        if (text_->Int(0, 9) == 0)
            QTest::mouseDClick(WindowHandle(), Qt::LeftButton, {}, *at);
        else
            Click(*at);
        if (labelClicks_ == before)
            Fault(QStringLiteral("a click on the label of row %1 did not reach it").arg(row));
        return "clicked the label of row " + std::to_string(row);
    }

    std::string ClickCell() {
        const int col = text_->Int(0, grid_->ColCount() - 1);
        const int row = text_->Int(0, grid_->RowCount() - 1);
        const TRect cell = grid_->CellRect(col, row);
        if (cell.IsEmpty())
            return "cell click: (" + std::to_string(col) + ", " + std::to_string(row) + ") is out of view";
        const QRect inGrid = cell.ToQRect().translated(grid_->ClientRect().topLeft());
        const auto at = VisiblePoint(grid_->Widget(), inGrid);
        if (!at)
            return "cell click: the grid is scrolled out of the window";
        switch (text_->Int(0, 5)) {
        case 0: {
            // A drag to another cell selects a range.
            const int otherCol = text_->Int(1, grid_->ColCount() - 1);
            const int otherRow = text_->Int(1, grid_->RowCount() - 1);
            const TRect other = grid_->CellRect(otherCol, otherRow);
            QPoint to = *at;
            if (!other.IsEmpty())
                to = grid_->Widget()->mapTo(
                    form->Widget(), other.ToQRect().translated(grid_->ClientRect().topLeft()).center());
            QTest::mousePress(WindowHandle(), Qt::LeftButton, {}, *at);
            QTest::mouseMove(WindowHandle(), to);
            QTest::mouseRelease(WindowHandle(), Qt::LeftButton, {}, to);
            break;
        }
        case 1:
            QTest::mouseDClick(WindowHandle(), Qt::LeftButton, {}, *at);
            break;
        case 2:
            Click(*at, Qt::ShiftModifier);
            break;
        default:
            Click(*at);
            break;
        }
        return "clicked cell (" + std::to_string(col) + ", " + std::to_string(row) + ")";
    }

    std::string ClickScrollBar() {
        std::vector<QScrollBar*> bars;
        for (QScrollBar* bar : grid_->Widget()->findChildren<QScrollBar*>())
            if (bar->isVisible())
                bars.push_back(bar);
        for (QScrollBar* bar : {form->HorzScrollBar(), form->VertScrollBar()})
            if (bar && bar->isVisible())
                bars.push_back(bar);
        if (bars.empty())
            return "scroll bar click: none shown";
        QScrollBar* bar = bars[text_->Int(0, static_cast<int>(bars.size()) - 1)];
        const auto at = VisiblePoint(bar);
        if (!at)
            return "scroll bar click: out of view";
        for (int n = text_->Int(1, 3); n > 0; --n)
            Click(*at);
        return std::string("clicked a scroll bar of the ") +
               (grid_->Widget()->isAncestorOf(bar) ? "grid" : "form");
    }

    std::string GridKeys() {
        const TRect cell = grid_->CellRect(2, 1);
        if (!cell.IsEmpty())
            if (const auto at =
                    VisiblePoint(grid_->Widget(), cell.ToQRect().translated(grid_->ClientRect().topLeft())))
                Click(*at);
        static const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Down, {}},
            {Qt::Key_Up, {}},
            {Qt::Key_Left, {}},
            {Qt::Key_Right, {}},
            {Qt::Key_PageDown, {}},
            {Qt::Key_PageUp, {}},
            {Qt::Key_Home, {}},
            {Qt::Key_End, {}},
            {Qt::Key_Home, Qt::ControlModifier},
            {Qt::Key_End, Qt::ControlModifier},
            {Qt::Key_Down, Qt::ShiftModifier},
            {Qt::Key_Right, Qt::ShiftModifier},
            {Qt::Key_A, {}},
            {Qt::Key_Return, {}},
            {Qt::Key_Space, {}},
            {Qt::Key_Delete, {}},
        };
        std::string what = "grid keys";
        for (int n = text_->Int(1, 6); n > 0; --n) {
            const auto& [key, modifiers] = keys[text_->Int(0, static_cast<int>(std::size(keys)) - 1)];
            Key(key, modifiers);
            what += ' ';
            what += QKeySequence(key | modifiers).toString().toStdString();
        }
        return what;
    }

    std::string Resize() {
        QWidget* window = form->Widget();
        const int width = text_->Int(120, 1300);
        const int height = text_->Int(100, 900);
        QSize size(width, height);
        if (text_->Int(0, 3) == 0)
            size = QSize(979, 563);
        window->resize(size);
        return "resized the window to " + std::to_string(size.width()) + " x " +
               std::to_string(size.height());
    }

    std::string Act() {
        const int pick = text_->Int(0, 999);
        if (pick < 1)
            return Paste();
        if (pick < 200)
            return TypeText();
        if (pick < 330)
            return TypeRow();
        if (pick < 420)
            return EditKeys();
        if (pick < 560)
            return PressButton();
        if (pick < 650)
            return ClickLabel();
        if (pick < 770)
            return ClickCell();
        if (pick < 860)
            return ClickScrollBar();
        if (pick < 960)
            return GridKeys();
        return Resize();
    }

    // What must hold after every action; a description of the first thing wrong, or nothing.
    QString Check() {
        if (!fault_.isEmpty())
            return std::exchange(fault_, {});
        if (Application->OnException)
            return QStringLiteral("something assigned Application->OnException");

        const std::vector<BoxCloser::Box> seen = closer_->Take();
        boxes_ += static_cast<int>(seen.size());
        if (closer_->Stuck() > 0)
            return QStringLiteral("a box did not close on Enter or Esc");
        const std::vector<ExpectedBox> expected = std::exchange(expected_, {});
        if (seen.size() != expected.size())
            return QStringLiteral("%1 boxes opened where %2 were due%3")
                .arg(seen.size())
                .arg(expected.size())
                .arg(seen.empty()
                         ? QString()
                         : QStringLiteral(", the first showing \"%1\"").arg(Escaped(seen.front().text)));
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const BoxCloser::Box& box = seen[i];
            if (box.title != expected[i].title || !ShowsText(box.text, expected[i].text))
                return QStringLiteral("a box captioned \"%1\" showed \"%2\" where \"%3\" was due")
                    .arg(box.title, Escaped(box.text), Escaped(expected[i].text));
            if (!box.screen.contains(box.geometry))
                return QStringLiteral("the box showing \"%1\" reaches beyond the screen")
                    .arg(Escaped(box.text));
        }

        for (int row = 0; row < grid_->RowCount(); ++row) {
            for (int col = 0; col < grid_->ColCount(); ++col) {
                const QString want = col == 2 && cities_[row] ? *cities_[row] : QString();
                if (grid_->Cells(col, row) != want)
                    return QStringLiteral("cell (%1, %2) shows \"%3\" where \"%4\" was added")
                        .arg(col)
                        .arg(row)
                        .arg(Escaped(grid_->Cells(col, row)), Escaped(want));
            }
            if (cities_[row].has_value() != (grid_->Objects(1, row) != nullptr))
                return QStringLiteral("row %1 %2 a label").arg(row).arg(cities_[row] ? "lacks" : "has");
        }
        return CityLabelViolation(*form);
    }

    TStringGrid* grid_ = nullptr;
    std::mt19937_64 rng_;
    std::optional<TextMaker> text_;
    std::optional<BoxCloser> closer_;
    std::array<std::optional<QString>, 5> cities_;
    std::vector<ExpectedBox> expected_;
    int labelClicks_ = 0;
    int added_ = 0;
    int refused_ = 0;
    int pastes_ = 0;
    int boxes_ = 0;
    QString fault_;
};

TEST_F(RandomSession, EveryActionLeavesTheLabelsOverTheirCellsAndTheProgramAnswering) {
    const std::uint64_t seed = SeedFromEnvironment();
    const int actions = ActionsFromEnvironment();
    rng_.seed(seed);
    text_.emplace(rng_);
    closer_.emplace([this] {
        static constexpr Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};
        return static_cast<int>(keys[text_->Int(0, 2)]);
    });
    Watchdog watchdog(seed);
    ASSERT_EQ(cities_.size(), static_cast<std::size_t>(grid_->RowCount()));
    std::printf("random session: seed %llu (CITYGRID_SEED), %d actions\n",
                static_cast<unsigned long long>(seed), actions);

    std::deque<std::string> recent;
    const auto trail = [&] {
        std::string text;
        for (const std::string& what : recent)
            text += "\n  " + what;
        return text;
    };
    for (int i = 0; i < actions; ++i) {
        watchdog.Progress(i, "settling");
        const std::string what = Act();
        watchdog.Progress(i, what);
        recent.push_back(std::to_string(i) + ": " + what);
        if (recent.size() > 12)
            recent.pop_front();

        // The program answers when a call posted now runs; a paint pending from the action runs with it.
        bool answered = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&answered] { answered = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, AnswerTimeoutMs))
            << "seed " << seed << ": the program stopped answering after action " << trail();
        QCoreApplication::sendPostedEvents();

        const QString wrong = Check();
        ASSERT_TRUE(wrong.isEmpty()) << "seed " << seed << ", after action " << i << ": "
                                     << wrong.toStdString() << "\nlast actions:" << trail();
        // What the grid's client area shows after its partial paints is what a whole new paint shows.
        // The rest of the window is left out: the style animates the scroll bars' states.
        const QRect client = AreaInWindow(qobject_cast<QAbstractScrollArea*>(grid_->Widget())->viewport());
        if (i % PixelCheckInterval == PixelCheckInterval - 1 && !client.isEmpty()) {
            // Left out: the labels, which draw themselves and are checked above, and the cells whose
            // text holds a combining mark, since Qt draws some of those a pixel apart from one paint
            // to the next, even at the same place.
            QRegion leftOut;
            for (int row = 1; row < grid_->RowCount(); ++row)
                if (const auto* label = dynamic_cast<const TStaticText*>(grid_->Objects(1, row)))
                    if (label->Widget()->isVisible())
                        leftOut +=
                            QRect(label->Widget()->mapTo(Window(), QPoint(0, 0)), label->Widget()->size());
            const QWidget* viewport = qobject_cast<QAbstractScrollArea*>(grid_->Widget())->viewport();
            for (int row = 0; row < grid_->RowCount(); ++row)
                for (int col = 0; col < grid_->ColCount(); ++col) {
                    const QList<uint> text = grid_->Cells(col, row).toUcs4();
                    if (std::any_of(text.begin(), text.end(), [](uint c) { return QChar::isMark(c); }))
                        leftOut +=
                            QRect(viewport->mapTo(Window(), grid_->CellRect(col, row).ToQRect().topLeft()),
                                  grid_->CellRect(col, row).ToQRect().size());
                }
            const QString pixels =
                DifferenceFromAFreshPaint(Window(), QStringLiteral("random-session"), client, leftOut);
            ASSERT_TRUE(pixels.isEmpty()) << "seed " << seed << ", after action " << i << ": "
                                          << pixels.toStdString() << "\nlast actions:" << trail();
        }
    }
    std::printf("random session: %d actions held: %d cities added, %d refused, %d label clicks, %d megabyte "
                "pastes, %d boxes closed\n",
                actions, added_, refused_, labelClicks_, pastes_, boxes_);
}

} // namespace
