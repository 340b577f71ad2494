#include "lines.h"

#include "../console/cp852.h"

#include <climits>
#include <cstring>
#include <iostream>

namespace {

constexpr std::size_t chunkSize = 64 * 1024;

void dropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

std::FILE* openContentFile(const std::string& name, const char* mode) {
    std::FILE* plik = std::fopen(name.c_str(), mode);
    if (plik) std::setvbuf(plik, nullptr, _IONBF, 0);
    return plik;
}

std::int32_t splitLines(std::FILE* plik, std::int32_t wanted, std::string& tmp,
                        const LineVisitor& everyLine) {
    static char chunk[chunkSize];
    std::int64_t lines = 0;
    bool lineStarted = false;  // bytes seen since the last line end
    tmp.clear();
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, plik)) > 0) {
        const char* at = chunk;
        const char* end = chunk + got;
        while (at < end) {
            const char* lf = static_cast<const char*>(std::memchr(at, '\n', end - at));
            const char* stop = lf ? lf : end;
            if (lines == wanted || everyLine) tmp.append(at, stop);
            if (!lf) {
                lineStarted = true;
                break;
            }
            dropCarriageReturn(tmp);
            if (everyLine) everyLine(static_cast<std::int32_t>(lines), tmp);
            if (lines == wanted) return static_cast<std::int32_t>(lines + 1);
            tmp.clear();
            ++lines;
            lineStarted = false;
            at = lf + 1;
        }
    }
    if (lineStarted) {
        if (everyLine) everyLine(static_cast<std::int32_t>(lines), tmp);
        ++lines;
    }
    return static_cast<std::int32_t>(lines < INT32_MAX ? lines : INT32_MAX);
}

std::string readLine(std::int32_t lineNumber, std::string fileName) {
    std::FILE* plik = openContentFile(fileName, "rb");
    if (!plik) {
        std::cout << "Otwarcie pliku "_cp << fileName << " nie powiodło się"_cp << std::endl;
        return std::string("Bąd!"_cp);
    }
    std::string tmp;
    std::int32_t seen = splitLines(plik, lineNumber, tmp);
    std::fclose(plik);
    if (lineNumber < 0 || seen <= lineNumber) {
        std::cout << "W pliku "_cp << fileName << " brakuje wiersza "_cp
                  << static_cast<std::int64_t>(lineNumber) + 1 << std::endl;
        return std::string("Bąd!"_cp);
    }
    return tmp;
}

std::int32_t countQuestions() {
    // Opened for update like the game always has, so a question file the
    // player may not write is refused here; nothing is ever written to it.
    std::FILE* plik = openContentFile("pytania.txt", "r+b");
    if (!plik) {
        std::cout << "Otwarcie pliku 'pytania.txt' nie powiodło się"_cp << std::endl;
        return 0;
    }
    std::string tmp;
    std::int32_t count = splitLines(plik, -1, tmp);
    std::fclose(plik);
    return count;
}
