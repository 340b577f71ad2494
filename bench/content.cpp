#include "content.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

std::string makeScratchFolder(const char* prefix) {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

void removeScratchFolder(const std::string& path) {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
}

namespace {

// "Pytanie 0000042: ..." padded with answers to `lineBytes - 1`, then LF.
std::string questionLine(std::int64_t number, int lineBytes) {
    char head[96];
    std::snprintf(head, sizeof head, "Pytanie %07lld: Ile to jest %lld + 1? ",
                  static_cast<long long>(number), static_cast<long long>(number));
    std::string line = head;
    line += "A: jeden B: dwa C: trzy D: cztery";
    line.resize(static_cast<std::size_t>(lineBytes - 1), '.');
    line += '\n';
    return line;
}

}  // namespace

bool writeQuestionFile(const std::string& path, std::int64_t count, int lineBytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::string block;
    bool ok = true;
    for (std::int64_t i = 0; i < count && ok; ++i) {
        block += questionLine(i, lineBytes);
        if (block.size() >= (1u << 20) || i + 1 == count) {
            ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
            block.clear();
        }
    }
    return std::fclose(out) == 0 && ok;
}
