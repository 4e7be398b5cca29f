#include "app/Identity.h"
#include "ui/Application.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <cstdlib>

// Benchmarks of widgets run on the offscreen platform unless a platform is asked for, so they measure
// the program's own drawing and not a display server.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 0);
    Application->Initialize(argc, argv, ProgramIdentity);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("qt_version", qVersion());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // What the benchmarks left to the application (a form, its city labels) goes as at the program's
    // end: newest first, then the Qt application.
    Application->Shutdown();
    return 0;
}
