#include "game.h"

#include "../console/console.h"

#include <cctype>
#include <iostream>

namespace {

// A read that finds no more input ends the game and the program quietly.
void endIfInputEnded() {
    if (std::cin.eof()) leaveAtEndOfInput();
}

// Throws away what is left of the word the last read stopped in.
void discardRestOfWord() {
    std::cin.clear();
    while (true) {
        int next = std::cin.peek();
        if (next == std::char_traits<char>::eof() || std::isspace(next)) break;
        std::cin.get();
    }
    endIfInputEnded();
}

}  // namespace

std::string readWord() {
    std::string word;
    std::cin >> word;
    if (!std::cin) leaveAtEndOfInput();
    return word;
}

char readReply() {
    char reply = 0;
    std::cin >> reply;
    if (!std::cin) leaveAtEndOfInput();
    return reply;
}

std::int32_t readChoice() {
    std::int32_t choice = 0;
    if (std::cin >> choice) return choice;
    endIfInputEnded();
    discardRestOfWord();
    return 0;
}
