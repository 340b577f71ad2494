// The game speaks code page 852; today's terminals mostly speak UTF-8.
// On a terminal, standard output and standard input go through these
// buffers, which translate with the C library's iconv. Not built on Windows,
// where the console itself is switched to code page 852.
#pragma once

#include <iconv.h>

#include <streambuf>
#include <string>
#include <string_view>

// Text from one character set to another, fed in pieces of any size: a
// character cut off at the end of one piece is finished by the next.
// A character the target set lacks, or a byte that starts no character,
// becomes one "?".
class Recoder {
public:
    Recoder(const std::string& from, const std::string& to);
    ~Recoder();
    Recoder(const Recoder&) = delete;
    Recoder& operator=(const Recoder&) = delete;

    bool works() const;  // false when iconv does not know one of the sets
    std::string convert(std::string_view piece);
    std::string finish();  // "?" for a character left unfinished, then nothing

private:
    iconv_t decoder;  // from -> UTF-32
    iconv_t encoder;  // UTF-32 -> to
    std::string unfinished;
};

// Writes to `fd` what it is given, translated; sends it on every flush
// (std::endl) and whenever its small buffer fills.
class TerminalWriter : public std::streambuf {
public:
    TerminalWriter(int fd, const std::string& from, const std::string& to);

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool send();

    int fd;
    Recoder recoder;
    char buffer[256];
};

// Reads from `fd` whatever has arrived (a line, on a terminal) and hands it
// on translated; the end of the input on `fd` is the end of the stream.
class TerminalReader : public std::streambuf {
public:
    TerminalReader(int fd, const std::string& from, const std::string& to);

protected:
    int_type underflow() override;

private:
    int fd;
    Recoder recoder;
    std::string text;
};

// The character set of the locale the environment names (LC_ALL, LC_CTYPE,
// LANG). The plain "C" locale, and one that is not installed, count as
// UTF-8: that is what a terminal speaks today.
std::string terminalCharset();

// Whether `charset` differs from code page 852 and iconv can translate to
// it. Spellings of code page 852 ("CP852", "IBM852", ...) are recognised by
// what they do: every byte comes out as it went in.
bool needsRecoding(const std::string& charset);
