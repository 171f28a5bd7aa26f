#pragma once
// The entry point of a benchmark program that builds windows: an application (offscreen unless a
// platform is asked for), `prepare` (fixtures that must not count in the first measurement), the
// benchmarks, then `report` (summary lines against the goals).
#include <QApplication>
#include <benchmark/benchmark.h>

#include <functional>

namespace windowbench {

inline int Run(int argc, char** argv, const std::function<void()>& prepare = {},
               const std::function<void()>& report = {})
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks();
    if (report)
        report();
    benchmark::Shutdown();
    return 0;
}

} // namespace windowbench
