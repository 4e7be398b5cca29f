// Two monitors side by side, LEFT the primary one (support/TwoMonitors.json): every box shows on the
// monitor of the window that was active when it was asked for, and stays there when it is fitted
// again, by which time the box itself is the active window.
#include "core/Exception.h"
#include "tests/support/ModalBox.h"
#include "tests/support/TestForm.h"
#include "ui/Application.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace {

QScreen* Monitor(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

struct BoxCase {
    const char* what;
    const char* windowOn; // the monitor of the program's active window; none for none
    std::function<void()> open;
    const char* shownOn;
};

void PrintTo(const BoxCase& box, std::ostream* os) {
    *os << box.what;
}

class BoxMonitor : public ::testing::TestWithParam<BoxCase> {};

::testing::AssertionResult CentredOn(const QRect& box, const QScreen* screen) {
    const QRect area = screen->availableGeometry();
    if (area.contains(box) && std::abs(box.center().x() - area.center().x()) <= 1 &&
        std::abs(box.center().y() - area.center().y()) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "box at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
           << ", not centred on " << screen->name().toStdString();
}

TEST_P(BoxMonitor, IsCentredOnTheMonitorOfTheWindowThatWasActiveThroughEveryFit) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    ASSERT_EQ(QGuiApplication::primaryScreen()->name(), QStringLiteral("LEFT"));
    const BoxCase& box = GetParam();
    QWidget window;
    if (box.windowOn) {
        const QScreen* screen = Monitor(QString::fromLatin1(box.windowOn));
        ASSERT_TRUE(screen);
        window.setGeometry(QRect(screen->geometry().topLeft() + QPoint(300, 200), QSize(600, 400)));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QRect first;
    QRect refitted;
    const auto seen = CaptureModalBox(box.open, [&](QWidget* shown) {
        first = shown->frameGeometry();
        // A larger font makes the box fit itself again, now that it is the active window.
        QFont font = shown->font();
        font.setPointSizeF(font.pointSizeF() * 2);
        shown->setFont(font);
        refitted = shown->frameGeometry();
        QTest::keyClick(shown, Qt::Key_Enter);
    });
    ASSERT_TRUE(seen);
    const QScreen* expected = Monitor(QString::fromLatin1(box.shownOn));
    ASSERT_TRUE(expected);
    EXPECT_TRUE(CentredOn(first, expected));
    EXPECT_GT(refitted.height(), first.height()) << "the box was not fitted again";
    EXPECT_TRUE(CentredOn(refitted, expected));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxMonitor,
    ::testing::Values(
        BoxCase{"city_box_right", "RIGHT", [] { ShowMessage(QStringLiteral("City : Paris")); }, "RIGHT"},
        BoxCase{"city_box_left", "LEFT", [] { ShowMessage(QStringLiteral("City : Paris")); }, "LEFT"},
        BoxCase{"error_report_right", "RIGHT",
                [] {
                    Application->HandleException(std::make_exception_ptr(
                        EConvertError(QStringLiteral("'abc' is not a valid integer value"))));
                },
                "RIGHT"},
        BoxCase{"startup_report_without_a_window", nullptr, &OpenStartupReport, "LEFT"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
