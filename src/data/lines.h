// The content files: one entry per line, addressed by line number from 0.
//
// A line ends at LF; a CR right before the LF belongs to the line end.
// The bytes after the last LF make one more line if there are any.
// Every lookup opens its file, reads it from the first byte and closes it,
// so an edited file counts from the next lookup on. Nothing is ever written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Opens a content file in binary, so every platform sees the same bytes,
// and unbuffered: splitLines reads large chunks straight into its own buffer.
std::FILE* openContentFile(const std::string& name, const char* mode);

// Called with each line's number and bytes, for tools that look at every line.
using LineVisitor = std::function<void(std::int32_t number, const std::string& line)>;

// Reads `plik` from where it stands, one line at a time, until line `wanted`
// is complete (its bytes, without the line end, left in `tmp`) or the file
// ends. Returns how many lines it saw; with a negative `wanted` that is the
// file's line count. Only the line being read is ever held in memory, and
// a line's bytes are only gathered when they are wanted or `everyLine` is given.
std::int32_t splitLines(std::FILE* plik, std::int32_t wanted, std::string& tmp,
                        const LineVisitor& everyLine = {});

// The line of the file at `lineNumber`. A file that cannot be opened, or
// that has no such line, is reported on the console and gives "Bąd!".
std::string readLine(std::int32_t lineNumber, std::string fileName);

// The number of lines, that is of questions, in "pytania.txt"; 0, after a
// message, when the file cannot be opened for reading and writing.
std::int32_t countQuestions();
