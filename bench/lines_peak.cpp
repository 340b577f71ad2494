// Does every lookup once on the question file in the folder given, then
// prints its own peak resident memory in KiB (VmHWM: this process image only).
//
//     lines_peak FOLDER LINES
#include "../src/data/lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

long peakResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char row[256];
    long kib = -1;
    while (std::fgets(row, sizeof row, status))
        if (std::strncmp(row, "VmHWM:", 6) == 0) kib = std::atol(row + 6);
    std::fclose(status);
    return kib;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || chdir(argv[1]) != 0) return 2;
    const auto lines = static_cast<std::int32_t>(std::atol(argv[2]));
    bool ok = countQuestions() == lines;
    ok = ok && !readLine(0, "pytania.txt").empty();
    ok = ok && !readLine(lines / 2, "pytania.txt").empty();
    ok = ok && !readLine(lines - 1, "pytania.txt").empty();
    if (!ok) return 1;
    std::printf("%ld\n", peakResidentKiB());
    return 0;
}
