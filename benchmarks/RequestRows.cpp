// The rows about requests. A lane is the Floor or a Preview; its jobs are built and freed off the clock.
#include <unistd.h>

#include <fstream>
#include <thread>

#include "benchmarks/Allocations.h"
#include "benchmarks/Floor.h"
#include "benchmarks/Measure.h"
#include "benchmarks/Preview.h"
#include "benchmarks/Rows.h"

namespace qim::bench {
namespace {

constexpr int kLatencySamples = 100;
constexpr std::chrono::microseconds kLatencyPause{200};
constexpr int kBatch = 1000;
constexpr int kSettledRequests = 10'000;
constexpr int kLongRunRequests = 1'000'000;
constexpr int kSmallFlush = 64;
constexpr int kLargeFlush = 4096;

template <typename Lane>
std::vector<typename Lane::Job> prepareJobs(Lane& lane, int count, const std::function<void()>& onAnswer) {
    std::vector<typename Lane::Job> jobs(count);
    std::generate(jobs.begin(), jobs.end(), [&] { return lane.prepare(onAnswer); });
    return jobs;
}

// The median time from a submission to its answer, with one in flight.
double latencyOf(auto& lane) {
    Semaphore answered;
    Clock::time_point answerTime;
    const std::function<void()> onAnswer = [&] {
        answerTime = Clock::now();
        answered.post();
    };
    std::vector<double> times;
    for (int sample = 0; sample < kLatencySamples; ++sample) {
        std::this_thread::sleep_for(kLatencyPause);
        const auto job = lane.prepare(onAnswer);
        const Clock::time_point start = Clock::now();
        lane.submit(job);
        answered.wait();
        times.push_back(nanosecondsOf(answerTime - start));
    }
    return medianOf(times);
}

// Sends a batch with kInFlight in flight, and returns the time per request.
double stream(auto& lane) {
    Semaphore answered;
    const std::function<void()> onAnswer = [&] { answered.post(); };
    const auto jobs = prepareJobs(lane, kBatch, onAnswer);
    const Clock::time_point start = Clock::now();
    for (int next = 0; next < kBatch + kInFlight; ++next) {
        if (next >= kInFlight) {
            answered.wait();
        }
        if (next < kBatch) {
            lane.submit(jobs[next]);
        }
    }
    return nanosecondsOf(Clock::now() - start) / kBatch;
}

void streamMany(Preview& preview, int requests) {
    for (int sent = 0; sent < requests; sent += kBatch) {
        stream(preview);
    }
}

// The time per request in a flush of so many.
double flushTimeOf(Preview& preview, int pending) {
    int answers = 0;
    const std::function<void()> onAnswer = [&] { ++answers; };
    const auto jobs = prepareJobs(preview, pending, onAnswer);
    preview.configure();
    for (const Preview::Job& job : jobs) {
        preview.submit(job);
    }
    require(answers == 0, "requests stay pending until the flush");
    const double time = timeOf(1, [&] { preview.flush(); });
    require(answers == pending, "a flush answers every request");
    return time / pending;
}

double residentBytes() {
    double totalPages = 0;
    double residentPages = 0;
    std::ifstream("/proc/self/statm") >> totalPages >> residentPages;
    require(residentPages > 0, "the resident memory can be read");
    return residentPages * static_cast<double>(getpagesize());
}

}  // namespace

void latency(benchmark::State& state) {
    Preview preview(kVga);
    Floor floor;
    compare(
        state, [&] { return latencyOf(preview); }, [&] { return latencyOf(floor); });
}

void throughput(benchmark::State& state) {
    Preview preview(kVga);
    Floor floor;
    compare(
        state, [&] { return stream(preview); }, [&] { return stream(floor); });
}

void allocations(benchmark::State& state) {
    Preview preview(kVga);
    stream(preview);
    while (state.KeepRunning()) {
        const size_t count = countLibraryAllocations([&] { stream(preview); });
        require(count > 0, "the library's allocations are seen");
        state.counters[kFigure] = static_cast<double>(count) / kBatch;
    }
}

// Both sizes take turns through one entrance, from one submitting thread to one result thread, so that the
// image size is all that differs between the two sides. Two entrances would put their result threads on
// cores of the scheduler's choosing, and the figure would compare those cores.
void imageSize(benchmark::State& state) {
    Preview preview(kVga);
    const auto streamOf = [&](Size size) {
        preview.resize(size);
        return stream(preview);
    };
    compare(
        state, [&] { return streamOf(k8k); }, [&] { return streamOf(kVga); });
}

void growth(benchmark::State& state) {
    Preview preview(kVga);
    while (state.KeepRunning()) {
        streamMany(preview, kSettledRequests);
        const double settled = residentBytes();
        streamMany(preview, kLongRunRequests - kSettledRequests);
        const double last = residentBytes();
        state.counters["bytes"] = last;
        state.counters["reference_bytes"] = settled;
        state.counters[kFigure] = last / settled;
    }
}

void flush(benchmark::State& state) {
    Preview preview(kVga, adapter::Fate::FORGET);
    compare(
        state, [&] { return flushTimeOf(preview, kLargeFlush); },
        [&] { return flushTimeOf(preview, kSmallFlush); });
}

}  // namespace qim::bench
