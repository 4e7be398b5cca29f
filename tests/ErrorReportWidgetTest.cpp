/*
 * Checks what happens when an event handler throws: the failure is reported in a modal error box
 * and the program carries on. Handlers are called through Raise, which hands the failure to the
 * installed sink, normally the application's report, and that in turn gives way to OnException
 * when it is set. CaptureModalBox records the box and runs a callback while it is open, where the
 * tests probe input, focus, painting and the mouse grab. The sink and OnException are shared by
 * the whole process, so a test that changes them must put them back before it can end.
 */
#include "core/Format.h"
#include "tests/support/ModalBox.h"
#include "tests/support/TestForm.h"
#include "ui/Application.h"
#include "ui/Events.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A handler that fails with message, called as Qt calls every handler.
void RaiseFailure(const QString& message) {
    // The message is captured by value, so the handler holds its own copy.
    const TNotifyEvent failing = [message](TObject*) { throw Exception(message); };
    Raise(failing, nullptr);
}

// Both strings are UTF-16 and end with a null character, which is where QString::fromUtf16 stops
// reading.
struct ReportCase {
    const char16_t* message;
    const char16_t* shown;
};

class ErrorReportText : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReportText, ShowsTheMessageWithTheFullStopRuleInAnErrorBoxCaptionedWithTheTitle) {
    // Starts at a value other than the expected one, so the check fails if the callback never ran.
    Qt::TextFormat format = Qt::AutoText;
    const auto seen = CaptureModalBox([] { RaiseFailure(QString::fromUtf16(GetParam().message)); },
                                      [&format](QWidget* box) {
                                          // The cast is unchecked: the captured box must be a
                                          // QMessageBox.
                                          format = static_cast<QMessageBox*>(box)->textFormat();
                                          QTest::keyClick(box, Qt::Key_Enter);
                                      });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, QString::fromUtf16(GetParam().shown));
    EXPECT_EQ(seen->title, Application->Title());
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
    EXPECT_EQ(seen->buttons, QStringList{QStringLiteral("OK")});
    // A city's name is never read as markup.
    EXPECT_EQ(format, Qt::PlainText);
}

// The cases fix when a full stop is added: after a letter, a question mark or a closing angle
// bracket, but not after a closing parenthesis or another full stop. An empty message stays empty.
// With several lines, the stop goes at the end of the last one.
INSTANTIATE_TEST_SUITE_P(Messages, ErrorReportText,
                         ::testing::Values(ReportCase{u"'abc' is not a valid integer value",
                                                      u"'abc' is not a valid integer value."},
                                           ReportCase{u"List index out of bounds (-1)",
                                                      u"List index out of bounds (-1)"},
                                           ReportCase{u"Why?", u"Why?."}, ReportCase{u"Done.", u"Done."},
                                           ReportCase{u"", u""}, ReportCase{u"<b>Rome</b>", u"<b>Rome</b>."},
                                           ReportCase{u"two\nlines", u"two\nlines."}));

TEST(ErrorReport, TheHandlersEarlierStepsStayDoneAndEveryFailureIsReported) {
    int steps = 0;
    const TNotifyEvent failing = [&steps](TObject*) {
        // Counted before the throw, so a value of 1 later shows both that this step was kept and
        // that the handler was not run again.
        ++steps;
        throw Exception(QStringLiteral("first"));
    };
    const auto first = CaptureModalBox([&] { Raise(failing, nullptr); });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, QStringLiteral("first."));
    EXPECT_EQ(steps, 1);
    // A second failure shows that reporting the first did not use up or disable the report.
    const auto second = CaptureModalBox([] { RaiseFailure(QStringLiteral("second")); });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, QStringLiteral("second."));
}

TEST(ErrorReport, ReportsFailuresOfOtherKindsToo) {
    // std::runtime_error carries its text in what(); the box must show it under the same full stop
    // rule.
    const TNotifyEvent failing = [](TObject*) { throw std::runtime_error("not ours"); };
    const auto seen = CaptureModalBox([&] { Raise(failing, nullptr); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, QStringLiteral("not ours."));
}

// A shown form whose button's handler can be made to fail, and which counts the client area's paints.
class ErrorReportOnForm : public ::testing::Test, public QObject {
protected:
    void SetUp() override {
        form = std::make_unique<TTestForm>(nullptr, QStringLiteral(":/forms/Unit1.json"));
        // The filter sits on the client area alone, so paints of other widgets are not counted.
        // QObject is a base of the fixture for this purpose.
        form->ClientWidget()->installEventFilter(this);
        form->Show();
        // Focus and key input depend on the form being the active window. A fatal failure here
        // makes GoogleTest skip the test's body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The event is only observed; returning true would stop the client area from painting.
        return false;
    }

    // The handle exists once the native window has been created, so this is for use after Show.
    QWindow* Window() const { return form->Widget()->windowHandle(); }
    // Clicks are sent to the window, so the control's centre has to be translated from its own
    // coordinates to the form's.
    QPoint CentreInWindow(const TControl* control) const {
        return control->Widget()->mapTo(form->Widget(), control->Widget()->rect().center());
    }

    std::unique_ptr<TTestForm> form;
    int paints = 0;
};

TEST_F(ErrorReportOnForm, WindowsTakeNoInputButKeepPaintingWhileTheBoxIsOpen) {
    form->OnAddCity = [] { throw Exception(QStringLiteral("failed")); };
    // With the focus in the edit, a Z that got through would change its text and be noticed.
    form->City_name->Widget()->setFocus(Qt::OtherFocusReason);
    const QString cityBefore = form->City_name->Text();
    bool repainted = false;
    // -1 means the callback never ran, which differs from a count of zero clicks.
    int clicksWhileOpen = -1;
    // The box opens from inside the button's own click handler, so this mouseClick does not return
    // until the box is closed.
    const auto seen = CaptureModalBox(
        [&] { QTest::mouseClick(Window(), Qt::LeftButton, {}, CentreInWindow(form->Add_City)); },
        [&](QWidget* box) {
            QTest::mouseClick(Window(), Qt::LeftButton, {}, CentreInWindow(form->Add_City));
            QTest::mouseClick(Window(), Qt::LeftButton, {}, CentreInWindow(form->City_name));
            QTest::keyClick(Window(), Qt::Key_Z);
            // Read while the box is open: 1 is the click that opened it, and the second click must
            // not have added to it.
            clicksWhileOpen = form->Clicks;
            const int before = paints;
            form->ClientWidget()->update();
            // The paint arrives through the event loop, which qWaitFor keeps running while the box
            // is open.
            repainted = QTest::qWaitFor([&] { return paints > before; });
            QTest::keyClick(box, Qt::Key_Enter);
        });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, QStringLiteral("failed."));
    EXPECT_EQ(clicksWhileOpen, 1);
    EXPECT_TRUE(repainted);
    EXPECT_EQ(form->City_name->Text(), cityBefore);
    // The loop goes on: the button works again.
    form->OnAddCity = nullptr;
    // OnAddCity is empty now, so this click is counted without raising another failure.
    QTest::mouseClick(Window(), Qt::LeftButton, {}, CentreInWindow(form->Add_City));
    EXPECT_EQ(form->Clicks, 2);
}

TEST_F(ErrorReportOnForm, AfterOkTheActiveWindowAndTheFocusAreWhereTheyWere) {
    // Tab selects City_name's whole text; the box must not change that.
    form->Row_Num->Widget()->setFocus(Qt::OtherFocusReason);
    // Shift+Tab steps back from Row_Num to City_name. The focus must arrive by keyboard, since
    // that is what selects the text.
    QTest::keyClick(Window(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), form->City_name->Widget());
    ASSERT_EQ(form->City_name->SelText(), QStringLiteral("City_name"));
    QWidget* activeWhileOpen = nullptr;
    // The zero timer lets the failure happen in the event loop, after the opening function has
    // returned, so the box does not depend on a call still in progress.
    const auto seen =
        CaptureModalBox([] { QTimer::singleShot(0, [] { RaiseFailure(QStringLiteral("later")); }); },
                        [&](QWidget* box) {
                            activeWhileOpen = QApplication::activeWindow();
                            QTest::keyClick(box, Qt::Key_Enter);
                        });
    ASSERT_TRUE(seen);
    EXPECT_NE(activeWhileOpen, form->Widget());
    // Activation comes back from the window system some time after the box closes, so it is waited
    // for before the focus is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form->Widget(); }));
    EXPECT_EQ(QApplication::focusWidget(), form->City_name->Widget());
    EXPECT_EQ(form->City_name->SelText(), QStringLiteral("City_name"));
}

TEST_F(ErrorReportOnForm, FocusReturnsToTheButtonWhoseHandlerFailed) {
    form->OnAddCity = [] { throw Exception(QStringLiteral("pressed")); };
    form->Row_Num->Widget()->setFocus(Qt::OtherFocusReason);
    // Tab moves from Row_Num to Add_City, so the Space below presses the button by keyboard.
    QTest::keyClick(Window(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->Add_City->Widget());
    const auto seen = CaptureModalBox([&] { QTest::keyClick(Window(), Qt::Key_Space); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, QStringLiteral("pressed."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form->Widget(); }));
    EXPECT_EQ(QApplication::focusWidget(), form->Add_City->Widget());
}

TEST_F(ErrorReportOnForm, TheMouseGrabIsReleasedBeforeTheBoxShows) {
    form->City_name->Widget()->grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), form->City_name->Widget());
    // Starts as the grabbing widget, so the final null can only come from the callback. A grab
    // still held would keep mouse input away from the box.
    QWidget* grabberWhileOpen = form->City_name->Widget();
    const auto seen = CaptureModalBox([] { RaiseFailure(QStringLiteral("grabbed")); },
                                      [&](QWidget* box) {
                                          grabberWhileOpen = QWidget::mouseGrabber();
                                          QTest::keyClick(box, Qt::Key_Enter);
                                      });
    ASSERT_TRUE(seen);
    EXPECT_EQ(grabberWhileOpen, nullptr);
}

// A widget whose paint raises a failing handler, as the grid's paint raises OnDrawCell.
class FailingPainter : public QWidget {
public:
    // Set after RaiseFailure has returned, so it shows that the failing handler did not cut the
    // paint short.
    bool paintFinished = false;
    // Limits the failure to the first paint; otherwise later repaints would raise it again and ask
    // for more boxes.
    bool failOnce = true;

protected:
    void paintEvent(QPaintEvent*) override {
        // Lives until the end of paintEvent, so the failure below is raised while a paint is
        // marked as running.
        PaintScope scope;
        if (failOnce) {
            failOnce = false;
            RaiseFailure(QStringLiteral("in a paint"));
        }
        paintFinished = true;
    }
};

TEST(ErrorReport, AFailureInsideAPaintIsShownAfterThePaint) {
    FailingPainter painter;
    painter.resize(100, 100);
    // Both flags start at the opposite of what is expected, so the test cannot pass without the
    // callback having run.
    bool finishedFirst = false;
    bool paintingWhileOpen = true;
    const auto seen = CaptureModalBox([&] { painter.show(); },
                                      [&](QWidget* box) {
                                          // Read while the box is open: the paint must have ended
                                          // before the box appeared, not merely before it closed.
                                          finishedFirst = painter.paintFinished;
                                          paintingWhileOpen = PaintScope::Active();
                                          QTest::keyClick(box, Qt::Key_Enter);
                                      });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, QStringLiteral("in a paint."));
    EXPECT_TRUE(finishedFirst);
    EXPECT_FALSE(paintingWhileOpen);
}

// An event handler that throws straight into Qt, past the handler wrapper. A plain event keeps the
// unwinding to Qt's dispatch alone: an input event's would leave Qt's own bookkeeping half done.
class ThrowingObject : public QObject {
public:
    // registerEventType reserves a number in Qt's range for custom events, so this type cannot
    // clash with a built-in one.
    static inline const auto Type = static_cast<QEvent::Type>(QEvent::registerEventType());

protected:
    bool event(QEvent* event) override {
        if (event->type() == Type)
            throw Exception(QStringLiteral("past the wrapper"));
        return QObject::event(event);
    }
};

TEST(ErrorReport, WhatPassesTheWrapperIsReportedByTheApplicationsLastNet) {
    ThrowingObject object;
    // Starts true and turns false only if sendEvent returns normally with false. An exception that
    // came through would skip the assignment.
    bool delivered = true;
    const auto seen = CaptureModalBox([&] {
        // The event can live on the stack because sendEvent delivers it before returning; a posted
        // event would have to be on the heap.
        QEvent event(ThrowingObject::Type);
        delivered = QCoreApplication::sendEvent(&object, &event);
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, QStringLiteral("past the wrapper."));
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
    EXPECT_FALSE(delivered);
}

TEST(ErrorReport, OnExceptionTakesTheFailureInsteadOfTheBox) {
    QString received;
    TObject* sender = nullptr;
    // The function refers to locals of this test, so it must be taken out of Application before
    // they go.
    Application->OnException = [&](TObject* s, const Exception& e) {
        sender = s;
        received = e.Message();
    };
    // No box is expected: the failure went to OnException, and the empty result is checked below.
    const auto none = CaptureModalBox([] { RaiseFailure(QStringLiteral("handled")); }, {}, 300);
    // A handler of its own that fails is still reported.
    Application->OnException = [](TObject*, const Exception&) {
        throw Exception(QStringLiteral("handler failed"));
    };
    const auto seen = CaptureModalBox([] { RaiseFailure(QStringLiteral("handled")); });
    // Reset ahead of the expectations, because a failing ASSERT_TRUE leaves the test at once and
    // would keep the throwing handler for later tests.
    Application->OnException = nullptr;
    EXPECT_FALSE(none);
    EXPECT_EQ(received, QStringLiteral("handled"));
    // The sender is the application itself, although RaiseFailure passes a null sender to Raise.
    EXPECT_EQ(sender, Application);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, QStringLiteral("handler failed."));
}

// The controls know only the failure sink; the application's report is what it installs there.
TEST(FailureSink, WithoutTheApplicationsReportAFailureGoesToStandardError) {
    // SetFailureSink returns the sink it replaces, which is kept for putting back.
    const TFailureSink report = SetFailureSink(nullptr);
    // A null here would mean no report had been installed, and the rest of the test would prove
    // nothing.
    ASSERT_NE(report, nullptr);
    ::testing::internal::CaptureStderr();
    const auto none = CaptureModalBox([] { RaiseFailure(QStringLiteral("nobody reports it")); }, {}, 300);
    const std::string written = ::testing::internal::GetCapturedStderr();
    // Restored before the checks, so their outcome cannot leave the process without its report.
    SetFailureSink(report);
    EXPECT_FALSE(none);
    // Searches for the message within the output, so other text around it does not matter.
    EXPECT_NE(written.find("nobody reports it"), std::string::npos) << written;

    // Back in place, the report shows the failure again.
    const auto seen = CaptureModalBox([] { RaiseFailure(QStringLiteral("reported")); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, QStringLiteral("reported."));
}

} // namespace
