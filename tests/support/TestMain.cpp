#include "app/Identity.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests run on the offscreen platform, with a screen of known size, unless a platform is asked
// for.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", CITYGRID_OFFSCREEN, 0);
    Application->Initialize(argc, argv, ProgramIdentity);
    const int result = RUN_ALL_TESTS();
    // The program's own shutdown: what the tests left is freed, then the Qt application, whose font
    // database is the only owner of fontconfig's configuration.
    Application->Shutdown();
    return result;
}
