// Polish text in code page 852, written in the source as plain UTF-8.
//
//     std::cout << "Poprawna odpowiedź!"_cp;
//
// The literal is converted while compiling: the 18 Polish letters become
// their code-page-852 bytes, ASCII stays as it is, and any other non-ASCII
// character stops the build, so no stray UTF-8 byte can reach the player.
#pragma once

#include <cstddef>
#include <string_view>

namespace cp852 {

// A string literal as a template argument.
template <std::size_t N>
struct Utf8Literal {
    char bytes[N];
    consteval Utf8Literal(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
    }
};

// Never defined as constexpr: reaching it while compiling is the error.
void onlyPolishLettersMayLeaveAscii();

struct Letter {
    char16_t code;
    unsigned char byte;
};

inline constexpr Letter polishLetters[] = {
    {u'ą', 0xA5}, {u'Ą', 0xA4}, {u'ć', 0x86}, {u'Ć', 0x8F}, {u'ę', 0xA9}, {u'Ę', 0xA8},
    {u'ł', 0x88}, {u'Ł', 0x9D}, {u'ń', 0xE4}, {u'Ń', 0xE3}, {u'ó', 0xA2}, {u'Ó', 0xE0},
    {u'ś', 0x98}, {u'Ś', 0x97}, {u'ź', 0xAB}, {u'Ź', 0x8D}, {u'ż', 0xBE}, {u'Ż', 0xBD},
};

consteval unsigned char byteOf(char16_t code) {
    for (const Letter& letter : polishLetters)
        if (letter.code == code) return letter.byte;
    onlyPolishLettersMayLeaveAscii();
    return '?';
}

template <std::size_t N>
struct Text {
    char bytes[N] = {};
    std::size_t size = 0;
};

// Every Polish letter is two bytes of UTF-8 and one of code page 852,
// so the result never needs more room than the literal.
template <std::size_t N>
consteval Text<N> convert(const Utf8Literal<N>& literal) {
    Text<N> text;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        auto lead = static_cast<unsigned char>(literal.bytes[i]);
        if (lead < 0x80) {
            text.bytes[text.size++] = static_cast<char>(lead);
            continue;
        }
        if ((lead & 0xE0) != 0xC0 || i + 2 >= N) onlyPolishLettersMayLeaveAscii();
        auto next = static_cast<unsigned char>(literal.bytes[++i]);
        auto code = static_cast<char16_t>(((lead & 0x1F) << 6) | (next & 0x3F));
        text.bytes[text.size++] = static_cast<char>(byteOf(code));
    }
    return text;
}

template <Utf8Literal L>
inline constexpr auto converted = convert(L);

}  // namespace cp852

template <cp852::Utf8Literal L>
consteval std::string_view operator""_cp() {
    return {cp852::converted<L>.bytes, cp852::converted<L>.size};
}
