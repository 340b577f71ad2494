// How the content lookups scale with the size of the question file.
//
// For 10^3, 10^5 and 10^6 generated lines of 100 bytes: readLine of the
// first and of the last line and countQuestions, beside the plain way of
// reading the same bytes (read() into a 64 KiB buffer, memchr for the line
// ends): the whole file for the last line and the count, up to the first
// line end for the first line. Bytes per second count the bytes a lookup
// needs, so the first line's are 100 per lookup.
// At the end: the ratio of each lookup to its plain read, and the peak
// memory of a fresh process doing every lookup, per file size. Exits 1 when
// a lookup at 10^6 lines is over 1.3 times its plain read, or memory grows.
// The generated files live in a scratch folder under $TMPDIR for the run.
#include "../src/data/lines.h"
#include "content.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::int64_t sizes[] = {1000, 100000, 1000000};
constexpr int lineBytes = 100;
constexpr double target = 1.3;        // slowest allowed lookup, relative to the plain read
constexpr long memoryLeewayKiB = 1024;  // allowed peak-memory difference between sizes

std::string scratch;

std::string folderFor(std::int64_t lines) { return scratch + "/" + std::to_string(lines); }

// Every lookup works in the current folder, as the game does.
void enterFolder(benchmark::State& state, std::int64_t lines) {
    if (chdir(folderFor(lines).c_str()) != 0) state.SkipWithError("no content folder");
}

// The plain read: read() through one buffer, memchr for the line ends,
// to the end of the file or, with `firstLineOnly`, to the first line end.
// Returns the number of line ends seen.
std::int64_t plainRead(const char* name, bool firstLineOnly) {
    static char buffer[64 * 1024];
    int fd = open(name, O_RDONLY);
    if (fd < 0) return -1;
    std::int64_t count = 0;
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        const char* at = buffer;
        const char* end = buffer + got;
        while (const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
            ++count;
            at = static_cast<const char*>(lf) + 1;
            if (firstLineOnly) break;
        }
        if (firstLineOnly && count > 0) break;
    }
    close(fd);
    return count;
}

void baselineWholeFile(benchmark::State& state, std::int64_t lines) {
    enterFolder(state, lines);
    for (auto _ : state) benchmark::DoNotOptimize(plainRead("pytania.txt", false));
    state.SetBytesProcessed(state.iterations() * lines * lineBytes);
}

void baselineFirstLine(benchmark::State& state, std::int64_t lines) {
    enterFolder(state, lines);
    for (auto _ : state) benchmark::DoNotOptimize(plainRead("pytania.txt", true));
    state.SetBytesProcessed(state.iterations() * lineBytes);
}

void readFirstLine(benchmark::State& state, std::int64_t lines) {
    enterFolder(state, lines);
    if (readLine(0, "pytania.txt").size() != lineBytes - 1) state.SkipWithError("wrong first line");
    for (auto _ : state) benchmark::DoNotOptimize(readLine(0, "pytania.txt"));
    state.SetBytesProcessed(state.iterations() * lineBytes);
}

void readLastLine(benchmark::State& state, std::int64_t lines) {
    enterFolder(state, lines);
    const auto last = static_cast<std::int32_t>(lines - 1);
    if (readLine(last, "pytania.txt").size() != lineBytes - 1) state.SkipWithError("wrong last line");
    for (auto _ : state) benchmark::DoNotOptimize(readLine(last, "pytania.txt"));
    state.SetBytesProcessed(state.iterations() * lines * lineBytes);
}

void countAllQuestions(benchmark::State& state, std::int64_t lines) {
    enterFolder(state, lines);
    if (countQuestions() != lines) state.SkipWithError("wrong count");
    for (auto _ : state) benchmark::DoNotOptimize(countQuestions());
    state.SetBytesProcessed(state.iterations() * lines * lineBytes);
}

struct Operation {
    const char* name;
    void (*run)(benchmark::State&, std::int64_t);
    const char* comparedWith;  // the plain read it is measured against
};

const Operation operations[] = {
    {"baseline:wholeFile", baselineWholeFile, nullptr},
    {"baseline:firstLine", baselineFirstLine, nullptr},
    {"readLine:first", readFirstLine, "baseline:firstLine"},
    {"readLine:last", readLastLine, "baseline:wholeFile"},
    {"countQuestions", countAllQuestions, "baseline:wholeFile"},
};

std::string runName(const char* operation, std::int64_t lines) {
    return std::string(operation) + "/" + std::to_string(lines);
}

// Prints and keeps only the median of the repetitions of every benchmark
// (or its one run, when repetitions are turned off).
class Recorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> secondsPerRun;

    Recorder() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single && !run.error_occurred) continue;
            shown.push_back(run);
            if (!run.error_occurred && run.iterations > 0)
                secondsPerRun[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(shown);
    }
};

// Peak resident memory of a fresh process doing every lookup on `lines` lines.
long peakMemoryKiB(std::int64_t lines) {
    std::string command = std::string("'") + KWOTOMANIA_LINES_PEAK + "' '" + folderFor(lines) + "' " +
                          std::to_string(lines);
    std::FILE* child = popen(command.c_str(), "r");
    if (!child) return -1;
    long kib = -1;
    if (std::fscanf(child, "%ld", &kib) != 1) kib = -1;
    return pclose(child) == 0 ? kib : -1;
}

// Returns false when a lookup misses its target or memory grows with the file.
bool printSummary(const Recorder& recorder) {
    bool ok = true;
    std::printf("\nLookup time relative to the plain read of the same bytes (target at 10^6 lines: <= %.1fx)\n",
                target);
    std::printf("%-16s %10s %14s %12s %8s\n", "operation", "lines", "time", "MB/s", "ratio");
    for (std::int64_t lines : sizes) {
        for (const Operation& op : operations) {
            if (!op.comparedWith) continue;
            auto mine = recorder.secondsPerRun.find(runName(op.name, lines));
            auto plain = recorder.secondsPerRun.find(runName(op.comparedWith, lines));
            if (mine == recorder.secondsPerRun.end() || plain == recorder.secondsPerRun.end()) continue;
            double bytes = std::strcmp(op.name, "readLine:first") == 0 ? lineBytes : double(lines) * lineBytes;
            double ratio = mine->second / plain->second;
            bool judged = lines == sizes[std::size(sizes) - 1];
            if (judged && ratio > target) ok = false;
            std::printf("%-16s %10lld %11.1f us %12.1f %7.2fx%s\n", op.name, static_cast<long long>(lines),
                        mine->second * 1e6, bytes / mine->second / 1e6, ratio,
                        judged ? (ratio <= target ? "  ok" : "  MISSED") : "");
        }
    }
    long small = peakMemoryKiB(sizes[0]);
    long big = peakMemoryKiB(sizes[std::size(sizes) - 1]);
    bool sameMemory = small > 0 && big > 0 && big - small <= memoryLeewayKiB;
    std::printf("\nPeak resident memory of a process doing every lookup: %ld KiB at 10^3 lines, "
                "%ld KiB at 10^6 lines (%s)\n",
                small, big, sameMemory ? "ok, within 1 MiB" : "MISSED");
    return ok && sameMemory;
}

bool generateContent() {
    scratch = makeScratchFolder("kwotomania-bench");
    if (scratch.empty()) return false;
    for (std::int64_t lines : sizes) {
        std::filesystem::create_directory(folderFor(lines));
        if (!writeQuestionFile(folderFor(lines) + "/pytania.txt", lines, lineBytes)) return false;
    }
    return true;
}

// Five short repetitions of each benchmark unless the command line says otherwise.
std::vector<char*> withDefaults(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=5";
    static char minTime[] = "--benchmark_min_time=0.2";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, {repetitions, minTime, aggregatesOnly});
    args.push_back(nullptr);
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = withDefaults(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (!generateContent()) {
        std::fprintf(stderr, "Cannot write the generated content under %s\n", scratch.c_str());
        removeScratchFolder(scratch);
        return 1;
    }
    for (std::int64_t lines : sizes)
        for (const Operation& op : operations)
            benchmark::RegisterBenchmark(runName(op.name, lines).c_str(), op.run, lines)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    bool ok = printSummary(recorder);
    benchmark::Shutdown();
    removeScratchFolder(scratch);
    return ok ? 0 : 1;
}
