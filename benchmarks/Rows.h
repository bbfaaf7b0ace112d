// The rows of the report. Each takes one round for each iteration of its state, and reports its figure.
#pragma once

#include <benchmark/benchmark.h>

namespace qim::bench {

void latency(benchmark::State& state);
void throughput(benchmark::State& state);
void allocations(benchmark::State& state);
void imageSize(benchmark::State& state);
void growth(benchmark::State& state);
void flush(benchmark::State& state);
void ultraHdr(benchmark::State& state);
void exifEdit(benchmark::State& state);
void exifInPhoto(benchmark::State& state);
void exifGrowingInPhoto(benchmark::State& state);
void records(benchmark::State& state);

}  // namespace qim::bench
