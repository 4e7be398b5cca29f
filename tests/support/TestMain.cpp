#include "ui/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests run on the offscreen platform unless a platform is asked for.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
