#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>

/// The body of `main` of a benchmark program on Qt Core: a core application, then every registered
/// benchmark; `prepare`, when given, runs once before them (after the benchmark options are read).
inline int runBenchmarks(int argc, char **argv, const std::function<void()> &prepare = {})
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
