#include "../src/console/cp852.h"
#include "../src/game/game.h"
#include "support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class Draw : public InScratchDir {
protected:
    void SetUp() override {
        InScratchDir::SetUp();
        gameState.questionPool.clear();  // as every game's opening screen does
    }
};

TEST_F(Draw, ThirteenQuestionsLastAWholeGameWithoutRepeats) {
    dir.write("pytania.txt", repeatLines("?", 13));
    std::set<std::int32_t> drawn;
    for (int turn = 1; turn <= 12; ++turn) {
        std::int32_t question = drawQuestion();
        EXPECT_GE(question, 0);
        EXPECT_LT(question, 13);
        EXPECT_TRUE(drawn.insert(question).second) << "question " << question << " drawn twice";
    }
    EXPECT_EQ(gameState.questionPool.size(), 1u);
    EXPECT_EQ(console.str(), "");
}

TEST_F(Draw, TheLastEntryIsTakenThenThePoolIsRefilled) {
    dir.write("pytania.txt", "only\n");
    EXPECT_EQ(drawQuestion(), 0);
    EXPECT_TRUE(gameState.questionPool.empty());
    EXPECT_EQ(drawQuestion(), 0);
}

TEST_F(Draw, APoolStillHoldingEntriesIsNotRefilledFromAGrownFile) {
    dir.write("pytania.txt", repeatLines("?", 3));
    drawQuestion();
    dir.write("pytania.txt", repeatLines("?", 100));
    std::int32_t question = drawQuestion();
    EXPECT_LT(question, 3);
    EXPECT_EQ(gameState.questionPool.size(), 1u);
}

TEST_F(Draw, NothingToDraw) {
    struct Case {
        const char* name;
        bool fileExists;
        std::string message;
    } cases[] = {
        {"empty question file", true, std::string("Brak pytań do wylosowania.\n"_cp)},
        {"missing question file", false,
         std::string("Otwarcie pliku 'pytania.txt' nie powiodło się\n"_cp) + std::string("Brak pytań do wylosowania.\n"_cp)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.str("");
        if (c.fileExists) dir.write("pytania.txt", ""); else dir.remove("pytania.txt");
        EXPECT_EQ(drawQuestion(), -1);
        EXPECT_EQ(console.str(), c.message);
    }
}

}  // namespace
