// Generated content for the benchmarks: big files in a scratch folder
// under the system's temporary folder, never in the source tree.
#pragma once

#include <cstdint>
#include <string>

// A fresh folder under $TMPDIR (or /tmp); empty string when it cannot be made.
std::string makeScratchFolder(const char* prefix);

// Removes the folder and everything in it.
void removeScratchFolder(const std::string& path);

// Writes `count` lines of `lineBytes` bytes each (the LF included) to
// `path`, each line different. Returns false when the file cannot be written.
bool writeQuestionFile(const std::string& path, std::int64_t count, int lineBytes = 100);
