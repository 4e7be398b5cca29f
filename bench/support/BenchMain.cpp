#include "ui/Application.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// Benchmarks of widgets run on the offscreen platform unless a platform is asked for, so they measure
// the program's own drawing and not a display server.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
