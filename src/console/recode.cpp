#include "recode.h"

#include <cerrno>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

namespace {

const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

// Characters travel between the two iconv steps as 4-byte units.
constexpr const char* wide = "UTF-32LE";
constexpr std::size_t wideSize = 4;
constexpr std::string_view unknownWide{"?\0\0\0", wideSize};

// Runs `cd` over `in`, appending the result to `out` and dropping what it
// took from `in`. Returns 0 when all of `in` is done, or iconv's error where
// it stopped: EINVAL for a character cut off at the end, EILSEQ for one it
// cannot read or cannot write.
int runIconv(iconv_t cd, std::string_view& in, std::string& out) {
    char buffer[256];
    while (!in.empty()) {
        char* from = const_cast<char*>(in.data());
        std::size_t fromLeft = in.size();
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        int error = iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer, to);
        in.remove_prefix(in.size() - fromLeft);
        if (error != 0 && error != E2BIG) return error;
    }
    return 0;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

Recoder::Recoder(const std::string& from, const std::string& to)
    : decoder(iconv_open(wide, from.c_str())), encoder(iconv_open(to.c_str(), wide)) {}

Recoder::~Recoder() {
    if (decoder != noConverter) iconv_close(decoder);
    if (encoder != noConverter) iconv_close(encoder);
}

bool Recoder::works() const { return decoder != noConverter && encoder != noConverter; }

std::string Recoder::convert(std::string_view piece) {
    if (!works()) return std::string(piece);
    unfinished.append(piece);
    std::string characters;
    std::string_view rest = unfinished;
    while (runIconv(decoder, rest, characters) == EILSEQ) {
        rest.remove_prefix(1);  // a byte that starts no character
        characters += unknownWide;
    }
    unfinished = std::string(rest);  // empty, or the start of a character cut off

    std::string text;
    std::string_view todo = characters;
    while (runIconv(encoder, todo, text) == EILSEQ) {
        todo.remove_prefix(wideSize);  // a character the target set lacks
        text += '?';
    }
    return text;
}

std::string Recoder::finish() {
    if (unfinished.empty()) return {};
    unfinished.clear();
    return "?";
}

TerminalWriter::TerminalWriter(int fd, const std::string& from, const std::string& to)
    : fd(fd), recoder(from, to) {
    setp(buffer, buffer + sizeof buffer - 1);  // room for the character overflow() is given
}

TerminalWriter::int_type TerminalWriter::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return send() ? traits_type::not_eof(c) : traits_type::eof();
}

int TerminalWriter::sync() { return send() ? 0 : -1; }

bool TerminalWriter::send() {
    std::string text = recoder.convert({pbase(), static_cast<std::size_t>(pptr() - pbase())});
    setp(buffer, buffer + sizeof buffer - 1);
    return writeAll(fd, text);
}

TerminalReader::TerminalReader(int fd, const std::string& from, const std::string& to)
    : fd(fd), recoder(from, to) {}

TerminalReader::int_type TerminalReader::underflow() {
    char bytes[256];
    // A read may end inside a character, which then gives nothing yet.
    while (gptr() == egptr()) {
        ssize_t got = read(fd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) {
            text = recoder.convert({bytes, static_cast<std::size_t>(got)});
        } else {
            text = recoder.finish();
            if (text.empty()) return traits_type::eof();
        }
        setg(text.data(), text.data(), text.data() + text.size());
    }
    return traits_type::to_int_type(*gptr());
}

std::string terminalCharset() {
    // Borrowed for the question only: the game's C library locale stays "C".
    const std::string gameLocale = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "");  // on failure, e.g. a locale not installed, it stays "C"
    std::string charset = nl_langinfo(CODESET);
    setlocale(LC_CTYPE, gameLocale.c_str());
    if (charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII") return "UTF-8";
    return charset;
}

bool needsRecoding(const std::string& charset) {
    Recoder probe("CP852", charset);
    if (!probe.works()) return false;
    std::string everyByte(256, '\0');
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = static_cast<char>(i);
    return probe.convert(everyByte) != everyByte;
}
