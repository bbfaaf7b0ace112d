// Runs the rows, and ends with one line for each: <name> <measured> <limit>.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/Measure.h"
#include "benchmarks/Rows.h"
#include "platform/LogControl.h"

namespace qim::bench {
namespace {

// The name is both what the benchmark is registered under and the key that Report looks up. The
// rounds are odd, so that a median has a true middle, and the limit is text because it is only
// printed.
struct Row {
    const char* name;
    void (*measure)(benchmark::State&);
    int rounds;
    const char* limit;
};

// Growth comes first: the heap that other rows leave behind would hide it.
constexpr Row kRows[] = {
    {"growth", growth, 1, "1.05"},           {"latency", latency, 101, "3.0"},
    {"throughput", throughput, 301, "1.8"},  {"allocations", allocations, 1, "12"},
    {"image-size", imageSize, 301, "1.1"},   {"flush", flush, 101, "2.0"},
    {"ultrahdr", ultraHdr, 31, "1.05"},      {"exif", exifEdit, 301, "0.5"},
    {"exif-photo", exifInPhoto, 101, "0.5"}, {"exif-photo-grows", exifGrowingInPhoto, 101, "1.0"},
    {"records", records, 301, "1.2"},
};

class Report final : public benchmark::ConsoleReporter {
public:
    Report() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates over repetitions are passed over, or they would count as further
            // repetitions.
            if (run.run_type == Run::RT_Iteration) {
                m_figures[run.run_name.function_name].push_back(run.counters.at(kFigure));
            }
        }
    }

    void Finalize() override {
        std::puts("");
        // Lines come in the table's order; a row that a filter left out has no figures and gets no
        // line, so medianOf never sees an empty list.
        for (const Row& row : kRows) {
            if (m_figures.contains(row.name)) {
                std::printf("%s %.3f %s\n", row.name, medianOf(m_figures[row.name]), row.limit);
            }
        }
    }

private:
    std::map<std::string, std::vector<double>> m_figures;  // By row, one for each repetition.
};

}  // namespace
}  // namespace qim::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return EXIT_FAILURE;
    }
    qim::logContext = false;

    for (const qim::bench::Row& row : qim::bench::kRows) {
        // A fixed iteration count keeps the library from choosing its own by timing, so each row
        // runs just its rounds.
        benchmark::RegisterBenchmark(row.name, row.measure)
            ->Iterations(row.rounds)
            ->Unit(benchmark::kMillisecond);
    }
    qim::bench::Report report;
    // The call returns how many benchmarks ran, so a filter that matches none ends in failure.
    return benchmark::RunSpecifiedBenchmarks(&report) > 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
