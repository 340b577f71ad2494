#include "game.h"

#include "../console/cp852.h"
#include "../data/lines.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <utility>

namespace {

// A position from 0 to `last`, every one equally likely. rand() may give
// as few as 15 bits, so as many calls are chained as the range needs, and
// values from the incomplete top bucket are thrown back.
std::size_t randomUpTo(std::size_t last) {
    const unsigned long long span = static_cast<unsigned long long>(last) + 1;
    const unsigned long long base = static_cast<unsigned long long>(RAND_MAX) + 1;
    unsigned long long range = base;
    while (range < span) range *= base;
    const unsigned long long limit = range / span * span;
    unsigned long long value;
    do {
        value = 0;
        for (unsigned long long r = 1; r < range; r *= base)
            value = value * base + static_cast<unsigned long long>(std::rand());
    } while (value >= limit);
    return static_cast<std::size_t>(value % span);
}

void shufflePool() {
    std::vector<std::int32_t>& pool = gameState.questionPool;
    for (std::size_t i = 1; i < pool.size(); ++i) std::swap(pool[i], pool[randomUpTo(i)]);
}

}  // namespace

std::int32_t drawQuestion() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    std::int32_t count = countQuestions();
    std::vector<std::int32_t>& pool = gameState.questionPool;
    if (pool.empty()) {
        pool.reserve(static_cast<std::size_t>(count));
        for (std::int32_t line = 0; line < count; ++line) pool.push_back(line);
    }
    if (pool.empty()) {
        std::cout << "Brak pytań do wylosowania."_cp << std::endl;
        return -1;
    }
    shufflePool();
    // The second entry is taken, unless only one is left.
    std::size_t taken = pool.size() > 1 ? 1 : 0;
    std::int32_t question = pool[taken];
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(taken));
    return question;
}
