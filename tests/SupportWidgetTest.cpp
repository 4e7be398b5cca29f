#include "tests/support/ModalBox.h"

#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(CaptureModalBox, ReadsAndClosesABoxShownAtOnce) {
    const auto seen = CaptureModalBox([] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("caption"), QStringLiteral("text"),
                        QMessageBox::Ok);
        box.exec();
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, QStringLiteral("caption"));
    EXPECT_EQ(seen->text, QStringLiteral("text"));
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(seen->buttons, QStringList{QStringLiteral("OK")});
}

TEST(CaptureModalBox, WaitsForABoxShownLaterFromTheLoop) {
    const auto seen = CaptureModalBox([] {
        QTimer::singleShot(20, [] {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("later"), QStringLiteral("t"),
                            QMessageBox::Ok);
            box.exec();
        });
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, QStringLiteral("later"));
}

TEST(CaptureModalBox, GivesNothingWhenNoBoxComes) {
    EXPECT_FALSE(CaptureModalBox([] {}, {}, 100));
}

TEST(CaptureModalBox, ForcesShutABoxThatTheCloseLeavesOpen) {
    bool returned = false;
    const auto seen = CaptureModalBox(
        [&] {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("stuck"), QStringLiteral("t"),
                            QMessageBox::Ok);
            box.exec();
            returned = true;
        },
        [](QWidget*) {}, 200);
    EXPECT_FALSE(seen);
    EXPECT_TRUE(returned);
}

} // namespace
