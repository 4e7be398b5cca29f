/*
 * Checks message boxes by opening real ones and reading them from inside. The opening call blocks
 * while its box is up, so CaptureModalBox takes one function that opens the box and another that
 * runs on the open box, which must also close it. Show wraps this for ShowMessage and adds the
 * font, text format and label size to what was recorded. The expectations run afterwards, on those
 * copies. Limits are computed from the primary screen's available area, so the tests hold on
 * screens of different sizes.
 */
#include "core/Exception.h"
#include "tests/support/BoxCloser.h"
#include "tests/support/ModalBox.h"
#include "tests/support/TestForm.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace {

// The available geometry leaves out space the platform reserves, such as a task bar.
QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The label that shows the box's text.
QLabel* TextLabel(QWidget* box) {
    // If box is not a QMessageBox the cast gives null, no label matches and the result is null.
    // Comparing texts tells the text's label from others, such as one holding an icon.
    const auto* message = qobject_cast<QMessageBox*>(box);
    for (QLabel* label : box->findChildren<QLabel*>())
        if (message && label->text() == message->text())
            return label;
    return nullptr;
}

// The box field is what CaptureModalBox returns; Show fills the rest while the box is open.
// Without a matching label, font and labelSize keep their defaults.
struct Seen {
    SeenBox box;
    Qt::TextFormat format = Qt::AutoText;
    QFont font;
    QSize labelSize; // the room the text has in the box
    bool defaultIsOk = false;
    bool escapeIsOk = false;
};

// Shows text, reads the box while it is open and closes it with close (Enter by default).
std::optional<Seen> Show(const QString& text, const std::function<void(QWidget*)>& close = {}) {
    Seen seen;
    const auto box = CaptureModalBox(
        [&] { ShowMessage(text); },
        [&](QWidget* widget) {
            auto* message = qobject_cast<QMessageBox*>(widget);
            if (message) {
                seen.format = message->textFormat();
                // The null test comes first because a box with neither a default nor an OK button
                // would otherwise compare null with null and count as a match.
                seen.defaultIsOk =
                    message->defaultButton() && message->defaultButton() == message->button(QMessageBox::Ok);
                seen.escapeIsOk =
                    message->escapeButton() && message->escapeButton() == message->button(QMessageBox::Ok);
            }
            if (QLabel* label = TextLabel(widget)) {
                // These are copies, so they can still be read once the box and its label are gone.
                seen.font = label->font();
                seen.labelSize = label->size();
            }
            // Closing comes last: everything above reads widgets that need the box to be there.
            if (close)
                close(widget);
            else
                QTest::keyClick(widget, Qt::Key_Enter);
        });
    // An empty result makes the caller's ASSERT_TRUE stop the test before it compares default
    // values.
    if (!box)
        return std::nullopt;
    seen.box = *box;
    return seen;
}

// One case: what names it, text goes to ShowMessage and expected is the text the box must then
// hold. The two differ where tabs are expanded.
struct Shown {
    const char* what;
    QString text;
    QString expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to print the parameter;
// without it a failure would show the struct's raw bytes.
void PrintTo(const Shown& shown, std::ostream* os) {
    *os << shown.what;
}

class ShowMessageOf : public ::testing::TestWithParam<Shown> {};

TEST_P(ShowMessageOf, ShowsThePlainTextUnderTheTitleWithOneOkButtonAndNoIcon) {
    const auto seen = Show(GetParam().text);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->box.text, GetParam().expected);
    EXPECT_EQ(seen->box.title, Application->Title());
    EXPECT_EQ(seen->box.icon, QMessageBox::NoIcon);
    // Comparing the whole list makes an additional button fail as well as a wrong caption.
    EXPECT_EQ(seen->box.buttons, QStringList{QStringLiteral("OK")});
    // Under Qt::AutoText the markup case would be taken for rich text, and its tags would vanish
    // from the screen.
    EXPECT_EQ(seen->format, Qt::PlainText);
    EXPECT_TRUE(seen->defaultIsOk);
    EXPECT_TRUE(seen->escapeIsOk);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShowMessageOf,
    ::testing::Values(
        Shown{"city", QStringLiteral("City : Paris"), QStringLiteral("City : Paris")},
        Shown{"ampersands", QStringLiteral("City : R&D && Co"), QStringLiteral("City : R&D && Co")},
        Shown{"markup", QStringLiteral("City : <b>Rome</b>"), QStringLiteral("City : <b>Rome</b>")},
        Shown{"empty name", QStringLiteral("City : "), QStringLiteral("City : ")},
        Shown{"empty", QString(), QString()},
        Shown{"scripts", QStringLiteral("São Paulo, Zürich, 東京, القاهرة"),
              QStringLiteral("São Paulo, Zürich, 東京, القاهرة")},
        Shown{"tab", QStringLiteral("a\tb"), QStringLiteral("a       b")},
        Shown{"tabs", QStringLiteral("\tabcdefgh\tx\n12\ty"),
              QStringLiteral("        abcdefgh        x\n12      y")}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in test names, so "empty name"
        // becomes "empty_name". The results must stay distinct within the suite.
        QString name = QString::fromLatin1(info.param.what);
        name.replace(u' ', u'_');
        return name.toStdString();
    });

// One way to close an open box; close receives the box widget.
struct Closing {
    const char* what;
    std::function<void(QWidget*)> close;
};

void PrintTo(const Closing& closing, std::ostream* os) {
    *os << closing.what;
}

class ClosedBy : public ::testing::TestWithParam<Closing> {};

TEST_P(ClosedBy, TheBoxClosesAndShowMessageReturns) {
    // Set after ShowMessage returns, so it stays false if the call never comes back or leaves by
    // an exception.
    bool returned = false;
    const auto seen = CaptureModalBox(
        [&] {
            ShowMessage(QStringLiteral("City : Paris"));
            returned = true;
        },
        GetParam().close);
    EXPECT_TRUE(seen) << "the box stayed open";
    EXPECT_TRUE(returned);
}

// The box must be a QMessageBox, as the cast's result is used unchecked. The returned button is
// null if the box has no OK button.
QAbstractButton* OkOf(QWidget* box) {
    return qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok);
}

// Qt has separate codes for the main Return key and the keypad's Enter, so both are tried. The
// last way calls close() on the window without going through a key or a button.
INSTANTIATE_TEST_SUITE_P(
    Ways, ClosedBy,
    ::testing::Values(Closing{"Enter", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Enter); }},
                      Closing{"Return", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }},
                      Closing{"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }},
                      Closing{"Button",
                              [](QWidget* box) {
                                  // The position is in the button's own coordinates, which is why
                                  // its rect is used and not its geometry.
                                  QTest::mouseClick(OkOf(box), Qt::LeftButton, {},
                                                    OkOf(box)->rect().center());
                              }},
                      Closing{"CloseBox", [](QWidget* box) { box->close(); }}),
    [](const auto& info) { return std::string(info.param.what); });

// One pixel of slack absorbs integer rounding. On an available width of 1001 starting at 0 the
// centre is 500; a box 100 wide placed at (1001 - 100) / 2 = 450 spans 450 to 549 and has its
// centre at 499.
void ExpectCentredWithin(const QRect& box) {
    const QRect available = Available();
    EXPECT_TRUE(available.contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_LE(std::abs(box.center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(box.center().y() - available.center().y()), 1);
}

// What the first box would do once is done beforehand: with nothing shown and no window made on the
// way, nothing left behind, and the box shown afterwards the same box.
TEST(MessageBoxPreparation, ShowsNothingMakesNoWindowAndChangesNoBox) {
    const QString text = QStringLiteral("City : Paris");
    // This box is shown before the counts are taken, so anything that outlives a box's first
    // showing is already included in them.
    const auto before = Show(text);
    ASSERT_TRUE(before);
    const qsizetype windows = QGuiApplication::allWindows().size();
    const qsizetype widgets = QApplication::allWidgets().size();
    const auto steps = MessageBoxPreparation(Application->Title());
    // With no steps the loop below would check nothing and the test would pass emptily.
    ASSERT_FALSE(steps.empty());
    for (const auto& step : steps) {
        step();
        // Checked after every step, so the failure appears at the step that made the window.
        EXPECT_EQ(QGuiApplication::allWindows().size(), windows);
        for (const QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top->isVisible()) << top->metaObject()->className();
    }
    // Objects given to deleteLater stay alive until their DeferredDelete event is delivered. No
    // event loop does that here, so it is forced for all receivers before the widgets are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    const auto after = Show(text);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->box.text, before->box.text);
    EXPECT_EQ(after->box.geometry, before->box.geometry);
    EXPECT_EQ(after->font, before->font);
    EXPECT_EQ(after->labelSize, before->labelSize);
}

TEST(ShowMessage, IsCentredOnTheScreen) {
    const auto seen = Show(QStringLiteral("City : Paris"));
    ASSERT_TRUE(seen);
    ExpectCentredWithin(seen->box.geometry);
}

// Repeats six names in order, so Words(7) ends with Amsterdam again. "Den Haag" contains a blank
// itself, so a line may break inside that name and the result can have more than count words.
QString Words(int count) {
    static const QString names[] = {QStringLiteral("Amsterdam"), QStringLiteral("Rotterdam"),
                                    QStringLiteral("Utrecht"),   QStringLiteral("Eindhoven"),
                                    QStringLiteral("Groningen"), QStringLiteral("Den Haag")};
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << names[i % std::size(names)];
    return words.join(u' ');
}

TEST(ShowMessage, WrapsAtWordBoundariesToHalfTheScreensWidth) {
    const QString text = QStringLiteral("City : ") + Words(60);
    const auto seen = Show(text);
    ASSERT_TRUE(seen);
    // Measured with the font read from the label, since another font would give other widths than
    // the ones the box was wrapped by.
    const QFontMetrics metrics(seen->font);
    const int half = Available().width() / 2;
    const QStringList lines = seen->box.text.split(u'\n');
    // At least two lines are needed, or the checks on breaks would have nothing to test.
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(u' '), text) << "lines break only where a blank was";
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_LE(metrics.horizontalAdvance(lines[i]), half) << lines[i].toStdString();
        // Filled: the next line's first word would not have fitted.
        if (i + 1 < lines.size()) {
            // section takes the part before the next line's first blank, its first word. This
            // line, a blank and that word together must exceed the limit, or the line was broken
            // too early.
            const QString next = lines[i] + u' ' + lines[i + 1].section(u' ', 0, 0);
            EXPECT_GT(metrics.horizontalAdvance(next), half) << next.toStdString();
        }
    }
    // The box has room for every line: nothing is cut off at its edges.
    EXPECT_GE(seen->labelSize.height(), int(lines.size()) * metrics.height());
    EXPECT_GE(seen->labelSize.width(), metrics.horizontalAdvance(lines[0]));
    ExpectCentredWithin(seen->box.geometry);
}

TEST(ShowMessage, AWordWiderThanHalfTheScreenWidensTheBox) {
    // No box exists yet to read a font from, so the application's font for labels stands in while
    // the word is built.
    const QFontMetrics metrics(QApplication::font("QLabel"));
    QString word;
    // Grows the word to at least two thirds of the screen: beyond the half that normally limits a
    // line, yet still narrow enough to fit. On 1920 pixels it stops at the first width of 1280 or
    // more, against a half of 960.
    while (metrics.horizontalAdvance(word) < Available().width() * 2 / 3)
        word += u'W';
    const QString text = QStringLiteral("City : ") + word;
    const auto seen = Show(text);
    ASSERT_TRUE(seen);
    // The blank after the colon becomes the line break, and the word stays in one piece.
    EXPECT_EQ(seen->box.text, QStringLiteral("City :\n") + word);
    EXPECT_GT(seen->box.geometry.width(), Available().width() * 2 / 3);
    EXPECT_GE(seen->labelSize.width(), QFontMetrics(seen->font).horizontalAdvance(word));
    ExpectCentredWithin(seen->box.geometry);
}

// A text too large for the screen, with the name of its case.
struct Huge {
    const char* what;
    QString text;
};

void PrintTo(const Huge& huge, std::ostream* os) {
    *os << huge.what;
}

class HugeText : public ::testing::TestWithParam<Huge> {};

TEST_P(HugeText, StaysWithinTheScreenWrappedOrCutShortAndStillCloses) {
    const QString& text = GetParam().text;
    const auto seen = Show(text);
    ASSERT_TRUE(seen) << "the box did not close";
    ExpectCentredWithin(seen->box.geometry);
    const QString& shown = seen->box.text;
    // Lines break where a blank or a line end was, or anywhere inside a word too wide for the screen;
    // what shows is the text, or its beginning.
    EXPECT_TRUE(ShowsText(shown, text)) << Escaped(shown).toStdString();
    // ShowsText also accepts a mere beginning of the text, so this keeps a box with almost nothing
    // in it from passing.
    EXPECT_GT(ShownCharacters(shown).size(), 100);
    const QFontMetrics metrics(seen->font);
    // The bound is the whole screen, not half of it, because a long word may widen the box beyond
    // the usual limit.
    for (const QString& line : shown.split(u'\n'))
        EXPECT_LT(metrics.horizontalAdvance(line), Available().width());
}

// The cases overflow in different ways: unbroken words that must be split, many words that wrap
// into too many lines, and short lines that are too many for the height from the start.
INSTANTIATE_TEST_SUITE_P(Texts, HugeText,
                         ::testing::Values(Huge{"OneWord", QStringLiteral("City : ") + QString(10000, u'x')},
                                           Huge{"HugeWord",
                                                QStringLiteral("City : ") + QString(200000, u'x')},
                                           Huge{"Words", QStringLiteral("City : ") + Words(20000)},
                                           Huge{"Lines", QString(QStringLiteral("Paris\n")).repeated(2000)}),
                         [](const auto& info) { return std::string(info.param.what); });

// Records the largest size a box is given while it is shown: the one it shows with, and every one it
// is resized to afterwards.
class ShownSizes : public QObject {
public:
    // Starts invalid, which tells that no box was seen. expandedTo takes the larger width and the
    // larger height separately: 300x900 followed by 800x200 gives 800x900.
    QSize largest;

protected:
    // Installed on the application, this sees events for its other objects too; the cast picks out
    // the message boxes.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show)
            largest = largest.expandedTo(box->size());
        // Sizes set before the box is visible are left out, since they never reach the screen.
        if (box && event->type() == QEvent::Resize && box->isVisible())
            largest = largest.expandedTo(static_cast<QResizeEvent*>(event)->size());
        // Returning false passes the event on; true would swallow it and the box would not work.
        return false;
    }
};

// Measured and capped before it is shown: never, not even for a moment, larger than the screen.
TEST(ShowMessage, AHugeTextNeverMakesTheShownBoxLargerThanTheScreen) {
    ShownSizes sizes;
    // Installed before the box opens, so that its Show event is caught too.
    QApplication::instance()->installEventFilter(&sizes);
    const auto seen = Show(QStringLiteral("City : ") + Words(200000), [](QWidget* box) {
        // Shown and painted, with whatever the showing posted handled, before it closes.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        // Delivers posted events such as layout requests, so a late resize still reaches the
        // filter while the box is open.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QTest::keyClick(box, Qt::Key_Enter);
    });
    QApplication::instance()->removeEventFilter(&sizes);
    ASSERT_TRUE(seen);
    // Needed before the bounds below: an invalid size is -1 by -1 and would satisfy both.
    EXPECT_TRUE(sizes.largest.isValid());
    EXPECT_LE(sizes.largest.width(), Available().width());
    EXPECT_LE(sizes.largest.height(), Available().height());
    // The closing ellipsis shows that the text really was cut.
    EXPECT_TRUE(seen->box.text.endsWith(u'\u2026'));
}

// A way to bring up a box, so that boxes from different sources share one layout test.
struct Opening {
    const char* what;
    std::function<void()> open;
};

void PrintTo(const Opening& opening, std::ostream* os) {
    *os << opening.what;
}

class OkButtonOf : public ::testing::TestWithParam<Opening> {};

TEST_P(OkButtonOf, IsCentredBelowTheText) {
    // Both rectangles are in the box's coordinates. A missing button or label leaves its rectangle
    // empty, which the assertions after the capture catch.
    QRect button;
    QRect text;
    int width = 0;
    const auto seen = CaptureModalBox(GetParam().open, [&](QWidget* box) {
        width = box->width();
        if (QAbstractButton* ok = OkOf(box))
            button = QRect(ok->mapTo(box, QPoint(0, 0)), ok->size());
        // qt_msgbox_label is the object name QMessageBox gives the label with its text.
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            text = QRect(label->mapTo(box, QPoint(0, 0)), label->size());
        QTest::keyClick(box, Qt::Key_Enter);
    });
    ASSERT_TRUE(seen);
    ASSERT_FALSE(button.isEmpty());
    ASSERT_FALSE(text.isEmpty());
    // (width - 1) / 2 matches how QRect::center rounds. In a box 200 wide it is 99, and a button
    // spanning 62 to 136 has its centre there too.
    EXPECT_LE(std::abs(button.center().x() - (width - 1) / 2), 1)
        << "the button spans " << button.left() << " to " << button.right() << " in a box " << width
        << " wide";
    EXPECT_GT(button.top(), text.bottom());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, OkButtonOf,
    ::testing::Values(Opening{"city_box", [] { ShowMessage(QStringLiteral("City : Paris")); }},
                      Opening{"long_city_box", [] { ShowMessage(QStringLiteral("City : ") + Words(60)); }},
                      Opening{"error_report",
                              [] {
                                  // make_exception_ptr supplies the exception without a throw, so
                                  // the report is tested apart from any handler.
                                  Application->HandleException(std::make_exception_ptr(
                                      EConvertError(QStringLiteral("'abc' is not a valid integer value"))));
                              }},
                      Opening{"startup_report", &OpenStartupReport}),
    [](const auto& info) { return std::string(info.param.what); });

// A window of the program, counting its paints and its button's clicks.
class Window : public QWidget {
public:
    Window() {
        // The window is the button's parent and deletes it.
        button = new QPushButton(QStringLiteral("Add_City"), this);
        button->setGeometry(20, 20, 75, 25);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        resize(300, 200);
    }
    QPushButton* button;
    int clicks = 0;
    // Compared before and after an update to tell whether a repaint took place.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(ShowMessage, BlocksTheProgramsWindowsWhileTheyKeepRepainting) {
    Window window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The button is a direct child, so its geometry is already in window coordinates: 75 by 25 at
    // (20, 20) has its centre at (57, 32).
    const QPoint onButton = window.button->geometry().center();
    // Sent to the QWindow, not the button, so the click takes Qt's window-level path, where a
    // modal box blocks input. This first click proves that the position is right.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
    ASSERT_EQ(window.clicks, 1);

    bool repainted = false;
    const auto seen = Show(QStringLiteral("City : Paris"), [&](QWidget* box) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
        // Space would press the button if it had the focus, so the keyboard is covered as well.
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        // Read after the blocked input, so that an earlier paint is not taken for the answer to
        // update().
        const int before = window.paints;
        window.update();
        // update() merely schedules a paint; qWaitFor runs the event loop until it arrives or the
        // wait times out.
        repainted = QTest::qWaitFor([&] { return window.paints > before; });
        QTest::keyClick(box, Qt::Key_Enter);
    });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(repainted);
    EXPECT_EQ(window.clicks, 1) << "a click reached the window behind the box";

    // With the box closed the same click counts again, so the block ended with the box.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(window.clicks, 2);
}

} // namespace
