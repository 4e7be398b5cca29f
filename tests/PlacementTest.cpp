#include "ui/Placement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

struct Placing {
    const char* what;
    QRect area;
    QRect placed;
};

void PrintTo(const Placing& placing, std::ostream* os) {
    *os << placing.what;
}

class PlacedWithin : public ::testing::TestWithParam<Placing> {};

// The designed outer rectangle, 979 x 563 at (223, 222), on screens of several sizes.
TEST_P(PlacedWithin, KeepsWhatFitsMovesTheLeastAndShrinksOnlyWhatIsStillTooLarge) {
    EXPECT_EQ(PlaceWithin(QRect(223, 222, 979, 563), GetParam().area), GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacedWithin,
    ::testing::Values(
        Placing{"fits", QRect(0, 0, 1280, 1024), QRect(223, 222, 979, 563)},
        Placing{"fits_exactly", QRect(223, 222, 979, 563), QRect(223, 222, 979, 563)},
        Placing{"wider_than_needed_but_offset", QRect(300, 0, 1280, 1024), QRect(300, 222, 979, 563)},
        Placing{"screen_1024x768", QRect(0, 0, 1024, 768), QRect(45, 205, 979, 563)},
        Placing{"screen_800x600", QRect(0, 0, 800, 600), QRect(0, 37, 800, 563)},
        Placing{"screen_640x480", QRect(0, 0, 640, 480), QRect(0, 0, 640, 480)},
        Placing{"panel_on_top", QRect(0, 30, 1280, 994), QRect(223, 222, 979, 563)},
        Placing{"panel_at_the_bottom_of_1024x768", QRect(0, 0, 1024, 740), QRect(45, 177, 979, 563)},
        Placing{"second_screen_to_the_right", QRect(1280, 0, 1024, 768), QRect(1280, 205, 979, 563)}),
    [](const auto& info) { return std::string(info.param.what); });

// The device pixels a client rectangle of logical pixels takes, as Qt makes it on the monitor.
QRect DeviceRect(const TMonitorArea& monitor, const QRect& logical) {
    return {QPoint(monitor.DeviceX(logical.x()), monitor.DeviceY(logical.y())),
            monitor.DeviceSize(logical.size())};
}

// A monitor whose available area starts at its origin, the corner where its logical and device pixels
// meet: no panel along its top or left edge.
TMonitorArea Monitor(const QRect& available, qreal scale = 1) {
    return {available, available.topLeft(), scale};
}

// A frame with a title bar and a handle below, in device pixels.
const QMargins framed(1, 23, 1, 5);

struct FormPlacing {
    const char* what;
    TMonitorArea monitor;
    QMargins frame;
    QRect client; // logical pixels
};

void PrintTo(const FormPlacing& placing, std::ostream* os) {
    *os << placing.what;
}

class FormPlaced : public ::testing::TestWithParam<FormPlacing> {};

TEST_P(FormPlaced, CountsTheFrameAndKeepsAllOfItsDevicePixelsOnTheMonitor) {
    const FormPlacing& placing = GetParam();
    const QRect client = PlaceForm(placing.monitor, QRect(223, 222, 979, 563), placing.frame);
    EXPECT_EQ(client, placing.client);
    const QRect outer = DeviceRect(placing.monitor, client).marginsAdded(placing.frame);
    EXPECT_TRUE(placing.monitor.available.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, FormPlaced,
    ::testing::Values(
        // At its place, the frame's outer edges where the layout puts the window's.
        FormPlacing{"framed", Monitor(QRect(0, 0, 1280, 1024)), framed, QRect(224, 245, 977, 535)},
        FormPlacing{"unframed", Monitor(QRect(0, 0, 1280, 1024)), QMargins(), QRect(223, 222, 979, 563)},
        FormPlacing{"screen_800x600", Monitor(QRect(0, 0, 800, 600)), framed, QRect(1, 60, 798, 535)},
        FormPlacing{"screen_640x480", Monitor(QRect(0, 0, 640, 480)), framed, QRect(1, 23, 638, 452)},
        // The right-hand monitor of two, shorter than the designed rectangle's bottom.
        FormPlacing{"right_monitor_1024x768", Monitor(QRect(1920, 0, 1024, 768)), framed,
                    QRect(1921, 228, 977, 535)},
        // 144 dots per inch on 1920 x 1080: 1280 x 720 logical pixels, and a frame of device pixels
        // that is no whole number of logical ones. Fitted in logical pixels the frame's bottom
        // reached 2 pixels past the screen.
        FormPlacing{"scale_1_5", Monitor(QRect(0, 0, 1920, 1080), 1.5), framed, QRect(224, 171, 977, 545)},
        FormPlacing{"scale_1_25", Monitor(QRect(0, 0, 1600, 900), 1.25), framed, QRect(224, 175, 977, 541)},
        FormPlacing{"scale_1_5_right_monitor", Monitor(QRect(1920, 0, 1920, 1080), 1.5), framed,
                    QRect(1921, 171, 977, 545)},
        FormPlacing{"scale_2_too_small", Monitor(QRect(0, 0, 1920, 1080), 2), framed,
                    QRect(1, 12, 958, 525)}),
    [](const auto& info) { return std::string(info.param.what); });

struct BoxPlacing {
    const char* what;
    TMonitorArea monitor;
    QSize client; // logical pixels
    QRect placed; // logical pixels
};

void PrintTo(const BoxPlacing& placing, std::ostream* os) {
    *os << placing.what;
}

class BoxPlaced : public ::testing::TestWithParam<BoxPlacing> {};

TEST_P(BoxPlaced, CentresItsFrameOnTheMonitorAndKeepsItThere) {
    const BoxPlacing& placing = GetParam();
    const QRect client = PlaceBox(placing.monitor, placing.client, framed);
    EXPECT_EQ(client, placing.placed);
    const QRect outer = DeviceRect(placing.monitor, client).marginsAdded(framed);
    const QRect& area = placing.monitor.available;
    EXPECT_TRUE(area.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    // Centred to the device pixel where it is smaller than the area.
    if (outer.width() < area.width()) {
        EXPECT_LE(std::abs((outer.left() - area.left()) - (area.right() - outer.right())), 2);
    }
    if (outer.height() < area.height()) {
        EXPECT_LE(std::abs((outer.top() - area.top()) - (area.bottom() - outer.bottom())), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, BoxPlaced,
    ::testing::Values(BoxPlacing{"short", Monitor(QRect(0, 0, 1280, 1024)), QSize(202, 84),
                                 QRect(539, 479, 202, 84)},
                      BoxPlacing{"left_monitor", Monitor(QRect(0, 0, 1920, 1080)), QSize(202, 84),
                                 QRect(859, 507, 202, 84)},
                      BoxPlacing{"right_monitor", Monitor(QRect(1920, 0, 1920, 1080)), QSize(202, 84),
                                 QRect(2779, 507, 202, 84)},
                      BoxPlacing{"taller_than_the_screen", Monitor(QRect(0, 0, 1280, 1024)),
                                 QSize(1300, 2000), QRect(1, 23, 1278, 996)},
                      BoxPlacing{"scale_1_5_megabyte", Monitor(QRect(0, 0, 1920, 1080), 1.5),
                                 QSize(1300, 2000), QRect(1, 16, 1278, 700)},
                      BoxPlacing{"scale_1_5_short", Monitor(QRect(0, 0, 1920, 1080), 1.5), QSize(202, 84),
                                 QRect(539, 324, 202, 84)}),
    [](const auto& info) { return std::string(info.param.what); });

struct Coordinate {
    const char* what;
    qreal scale;
    int origin, low, high, target;
    int logical;
};

void PrintTo(const Coordinate& coordinate, std::ostream* os) {
    *os << coordinate.what;
}

class LogicalCoordinates : public ::testing::TestWithParam<Coordinate> {};

TEST_P(LogicalCoordinates, LandOnADevicePixelWithinTheRangeNearestTheTarget) {
    const Coordinate& c = GetParam();
    EXPECT_EQ(LogicalCoordinate(c.scale, c.origin, c.low, c.high, c.target), c.logical);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, LogicalCoordinates,
    ::testing::Values(Coordinate{"unscaled", 1, 0, 0, 100, 40, 40},
                      Coordinate{"unscaled_past_the_end", 1, 0, 0, 100, 140, 100},
                      Coordinate{"unscaled_before_the_start", 1, 0, 10, 100, -5, 10},
                      // 171 lands on 256.5, rounded to 257; 172 would be 258, past the end.
                      Coordinate{"scale_1_5_at_the_end", 1.5, 0, 23, 257, 257, 171},
                      // 66 lands on 99 and 67 on 101 (100.5 rounded): as near, the first.
                      Coordinate{"scale_1_5_between", 1.5, 0, 0, 300, 100, 66},
                      // 0 x 1.5 and 1 x 1.5 (rounded to 2) both miss 1: the first past low.
                      Coordinate{"scale_1_5_no_room", 1.5, 0, 1, 1, 1, 1},
                      Coordinate{"scale_2_from_an_origin", 2, 1920, 1920, 3840, 1925, 1922}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
