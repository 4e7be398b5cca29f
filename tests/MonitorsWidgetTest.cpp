// Two monitors side by side, LEFT the primary one (support/TwoMonitors.json): every box shows on the
// monitor of the window that was active when it was asked for, and stays there when it is fitted
// again, by which time the box itself is the active window.
#include "core/Exception.h"
#include "tests/support/ModalBox.h"
#include "tests/support/TestForm.h"
#include "ui/Application.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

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

// The offscreen platform's screens, as its configuration lists them; the platform takes a new list
// as the monitors that are there now, removing those it no longer names.
QJsonObject MonitorSetup() {
    QPlatformNativeInterface* platform = QGuiApplication::platformNativeInterface();
    using Get = QJsonObject (*)(QPlatformNativeInterface*);
    const auto get = reinterpret_cast<Get>(platform->nativeResourceForIntegration("configuration"));
    return get ? get(platform) : QJsonObject();
}

bool RemoveMonitor(const QString& name) {
    QPlatformNativeInterface* platform = QGuiApplication::platformNativeInterface();
    using Set = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    const auto set = reinterpret_cast<Set>(platform->nativeResourceForIntegration("setConfiguration"));
    QJsonObject setup = MonitorSetup();
    QJsonArray kept;
    for (const auto& screen : setup.value(QStringLiteral("screens")).toArray())
        if (screen.toObject().value(QStringLiteral("name")).toString() != name)
            kept.append(screen);
    if (!set || kept.size() == setup.value(QStringLiteral("screens")).toArray().size())
        return false;
    setup.insert(QStringLiteral("screens"), kept);
    set(setup, platform);
    return Monitor(name) == nullptr;
}

// Run in a process of its own at a scale of 2 (QT_SCALE_FACTOR): it takes RIGHT away while a box
// shown there is open, and the box is fitted again on the primary monitor, whose half width in
// logical pixels is half its device pixels over the scale.
TEST(BoxMonitorGone, WrapsToHalfThePrimaryMonitorsLogicalWidth) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2);
    const QScreen* right = Monitor(QStringLiteral("RIGHT"));
    ASSERT_TRUE(right);
    QWidget window;
    window.setGeometry(QRect(right->geometry().topLeft() + QPoint(100, 100), QSize(400, 300)));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QStringList words;
    for (int i = 0; i < 80; ++i)
        words << QStringLiteral("Rotterdam");
    bool removed = false;
    QStringList lines;
    QFont font;
    const auto seen = CaptureModalBox(
        [&] { ShowMessage(words.join(u' ')); },
        [&](QWidget* shown) {
            removed = RemoveMonitor(QStringLiteral("RIGHT"));
            // A larger font makes the box fit itself again.
            QFont larger = shown->font();
            larger.setPointSizeF(larger.pointSizeF() * 1.5);
            shown->setFont(larger);
            lines = ShownText(shown).split(u'\n');
            if (const auto* label = shown->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                font = label->font();
            QTest::keyClick(shown, Qt::Key_Enter);
        });
    ASSERT_TRUE(seen);
    ASSERT_TRUE(removed) << "the platform kept RIGHT";
    ASSERT_GT(lines.size(), 2);
    const qreal half = QGuiApplication::primaryScreen()->availableGeometry().width() / 2.0;
    const QFontMetricsF metrics(font);
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), half) << line.toStdString();
}

} // namespace
