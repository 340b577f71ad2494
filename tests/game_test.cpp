// Whole games through the built program, its output compared byte for byte.
// Every question of the fixture has the same lines, so what the game prints
// does not depend on which question is drawn.
#include "console/cp852.h"
#include "support.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using std::string;

const string question = cp("Które miasto leży nad Wisłą? A) Łódź B) Kraków"_cp);
const string answer = cp("Łódź"_cp);
const string audience = "A: 80%  B: 20%";
const string halves = cp("A) Łódź  B) Kraków"_cp);
const string expert = cp("Jestem pewien, że to A."_cp);

string prize(int level) { return std::to_string(level * 100) + cp(" zł"_cp); }
string leadIn(int level) { return "Pytanie " + std::to_string(level + 1) + " z 12"; }

ContentFiles standardContent(int questions = 13) {
    string wygrana, przed;
    for (int level = 0; level < 12; ++level) {
        wygrana += prize(level) + "\n";
        przed += leadIn(level) + "\n";
    }
    return {
        {"pytania.txt", repeatLines(question, questions)},
        {"odpowiedzi.txt", repeatLines(answer, questions)},
        {"pub.txt", repeatLines(audience, questions)},
        {"pol.txt", repeatLines(halves, questions)},
        {"exp.txt", repeatLines(expert, questions)},
        {"wygrana.txt", wygrana},
        {"przed.txt", przed},
    };
}

// What the player sees, piece by piece.

const string pause = cp("Aby kontynuować, naciśnij dowolny klawisz . . .\n"_cp);
const string playAgain = cp("Czy chcesz zagra? jeszcze raz? (t/n)\n"_cp);
const string answerNow = cp("Czy chcesz już odpowiedzieć? (t/n)"_cp);
const string correct = cp("Poprawna odpowiedź!\n"_cp) + pause;
const string badChoice = cp("Musisz wybrać od 1 do 2!\n"_cp);
const string badLifeline = cp("Bąd! Nieprawidowy numer koła ratunkowego\n"_cp);
const string usedUp = cp("To koło zostało już wykorzystane\n"_cp);

string opening(const string& name) {
    return cp("Kwotomania 2011. Autorzy: zespół Kwotomanii\n"_cp) + string(80, '-') + "\n" +
           cp("Podaj imię: "_cp) + name + " witaj w grze Kwotomania!\n" +
           cp("Przed Tobą 12 pytań. Dwa progi gwarantowane 1000zł i 40000zł\n"_cp) +
           cp("Do Twojej dyspozycji masz trzy koła ratunkowe: \n"_cp) +
           cp("Pytanie do publiczności\n"_cp) + "50:50\n" + "Pytanie do eksperta\n" +
           cp("Naszym ekspertem będzie dzisiaj pan Ignacy Mądralski\n"_cp) +
           cp("Rozpoczynamy więc grę o milion złotych\n"_cp) + "\n\n" + pause;
}

string header(int level) {
    return cp("Aktualna wygrana: "_cp) + prize(level) + "\n\n" + leadIn(level) + "\n\n" + question + "\n\n" +
           cp("Co chcesz zrobić?\n"_cp) + cp("1. Odpowiedzieć na pytania\n"_cp) +
           cp("2. Skorzytać z koła ratunkowego\n"_cp);
}

// The lifeline menu; `left` holds the numbers still available.
string lifelineMenu(const std::set<int>& left) {
    string menu = cp("Dostępne koła: \n\n"_cp);
    if (left.count(1)) menu += cp("1. Publiczność\n"_cp);
    if (left.count(2)) menu += "2. 50:50\n";
    if (left.count(3)) menu += "3. Pytanie do eksperta\n";
    if (left.empty()) return menu + cp("Nie masz do dyspozycji żadnych kół\n"_cp);
    return menu + "Wybierz od 1 - 3\n";
}

const string audienceShown = cp("Wyniki głosowania publiczności: "_cp) + audience + "\n\n";
const string halvesShown = cp("Pozostały następujące odpowiedzi: "_cp) + halves + "\n\n";
const string expertShown = cp("Odpowiedź eksperta: "_cp) + expert + "\n\n";

string wrong(const string& band) {
    return cp("Błędna odpowiedź\n"_cp) + band + "\n\n" + cp("Poprawna odpowiedź: "_cp) + answer + "\n";
}

string resigned(int level) {
    return cp("Wygrałeś "_cp) + prize(level) + "\n" + cp("Poprawna odpowiedź: "_cp) + answer + "\n";
}

// `levels` correct answers from the start of a game, with their screens.
string climb(int levels) {
    string shown;
    for (int level = 0; level < levels; ++level) shown += header(level) + correct;
    return shown;
}
string climbInput(int levels) {
    string typed;
    for (int level = 0; level < levels; ++level) typed += "1 " + answer + "\n";
    return typed;
}

class Game : public ::testing::Test {
protected:
    ScratchDir dir;
    ContentFiles content = standardContent();

    void SetUp() override { writeContent(); }
    void writeContent() {
        for (const auto& [name, bytes] : content) dir.write(name, bytes);
    }
    // Plays `input` and checks the whole output, the exit status and that
    // no content file was touched.
    void expectDialogue(const string& input, const string& expected) {
        std::map<string, string> before;
        for (const auto& entry : content) before[entry.first] = dir.read(entry.first);
        GameRun run = runGame(dir, input);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, expected);
        for (const auto& [name, bytes] : before) EXPECT_EQ(dir.read(name), bytes) << name << " changed";
    }
};

TEST_F(Game, TwelveCorrectAnswersWinTheMillion) {
    expectDialogue("Ala\n" + climbInput(12) + "n\n",
                   opening("Ala") + climb(12) + cp("Brawo! Wygrałeś milion złotych\n"_cp) + playAgain);
}

TEST_F(Game, WrongAnswerLeavesTheGuaranteedSumOfItsBand) {
    const struct {
        int level;
        string band;
    } cases[] = {
        {0, cp("Niestety nic nie wygrałeś"_cp)}, {1, cp("Niestety nic nie wygrałeś"_cp)},
        {2, cp("Wygrałeś 1000 złotych"_cp)},     {6, cp("Wygrałeś 1000 złotych"_cp)},
        {7, cp("Wygrałeś 40 000 złotych"_cp)},   {11, cp("Wygrałeś 40 000 złotych"_cp)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        expectDialogue("Ala\n" + climbInput(c.level) + "1 Lodz\nn\n",
                       opening("Ala") + climb(c.level) + header(c.level) + wrong(c.band) + playAgain);
    }
}

TEST_F(Game, ResignationKeepsTheCurrentPrize) {
    for (int level : {0, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        expectDialogue("Ala\n" + climbInput(level) + "1 r\nn\n",
                       opening("Ala") + climb(level) + header(level) + resigned(level) + playAgain);
    }
}

TEST_F(Game, OnlyLowerCaseRResigns) {
    expectDialogue("Ala 1 R n", opening("Ala") + header(0) + wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain);
}

TEST_F(Game, AnAnswerOfRIsCorrectWhereRIsTheAnswer) {
    content["odpowiedzi.txt"] = repeatLines("r", 13);
    writeContent();
    expectDialogue("Ala 1 r 1 x n", opening("Ala") + header(0) + correct + header(1) +
                                         cp("Błędna odpowiedź\n"_cp) + cp("Niestety nic nie wygrałeś"_cp) +
                                         "\n\n" + cp("Poprawna odpowiedź: "_cp) + "r\n" + playAgain);
}

TEST_F(Game, EachLifelineOncePerGame) {
    const string input = "Ala\n"
                         "2 1 n 1 n 2 N 3 n t\n" + answer + "\n"  // all three, one twice, then answer
                         "2 t\n" + answer + "\n"                  // none left on the next question
                         "1 zle t\n"                              // lose, play again
                         "Ola 2 3 t " + answer + " 1 zle n\n";    // a new game has all three again
    const string expected =
        opening("Ala") + header(0) + lifelineMenu({1, 2, 3}) + audienceShown + answerNow +
        lifelineMenu({2, 3}) + usedUp + answerNow + lifelineMenu({2, 3}) + halvesShown + answerNow +
        lifelineMenu({3}) + expertShown + answerNow + lifelineMenu({}) + answerNow + correct +
        header(1) + lifelineMenu({}) + answerNow + correct + header(2) + wrong(cp("Wygrałeś 1000 złotych"_cp)) +
        playAgain + opening("Ola") + header(0) + lifelineMenu({1, 2, 3}) + expertShown + answerNow + correct +
        header(1) + wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain;
    expectDialogue(input, expected);
}

TEST_F(Game, InvalidLifelineNumbersChangeNothing) {
    const string input = "Ala 2 0 n 4 n -1 n abc n 99999999999 n 2 t " + answer + " 1 zle n";
    string expected = opening("Ala") + header(0);
    for (int i = 0; i < 5; ++i) expected += lifelineMenu({1, 2, 3}) + badLifeline + answerNow;
    expected += lifelineMenu({1, 2, 3}) + halvesShown + answerNow + correct + header(1) +
                wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain;
    expectDialogue(input, expected);
}

TEST_F(Game, InvalidActionChoiceRepeatsUntilThePlayerAnswers) {
    const char* choices[] = {"3", "0", "-1", "abc", "2147483648", "-2147483649", "99999999999999999999"};
    for (const char* choice : choices) {
        SCOPED_TRACE(choice);
        expectDialogue(string("Ala ") + choice + " n N x zle n",
                       opening("Ala") + header(0) + badChoice + answerNow + badChoice + answerNow + badChoice +
                           answerNow + wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain);
    }
}

TEST_F(Game, InputLeftByOneReadIsTakenByTheNext) {
    const string lost = wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain;
    // "tak" starts a new game and "ak" becomes its player's name.
    expectDialogue("Ala 1 zle\ntak\n1 zle n", opening("Ala") + header(0) + lost + opening("ak") + header(0) + lost);
    // The second word of an answer answers the play-again question.
    expectDialogue("Ala 1 zle tak\n1 zle nie", opening("Ala") + header(0) + lost + opening("ak") + header(0) + lost);
    // The second word of a name is the first choice.
    expectDialogue("Jan 1\nzle n", opening("Jan") + header(0) + lost);
    // Two numbers at the action menu: the lifeline menu takes the second at once.
    expectDialogue("Ala 2 3 t zle n", opening("Ala") + header(0) + lifelineMenu({1, 2, 3}) + expertShown +
                                          answerNow + lost);
    // Digits end a number inside a word; the rest stays for the next read.
    expectDialogue("Ala 2abc zle n", opening("Ala") + header(0) + lifelineMenu({1, 2, 3}) + badLifeline +
                                         answerNow + cp("Błędna odpowiedź\n"_cp) + cp("Niestety nic nie wygrałeś"_cp) +
                                         "\n\n" + cp("Poprawna odpowiedź: "_cp) + answer + "\n" + playAgain);
}

TEST_F(Game, PlayAgainOnlyOnTOrUpperT) {
    for (const char* reply : {"n", "N", "x", "1"}) {
        SCOPED_TRACE(reply);
        expectDialogue(string("Ala 1 zle ") + reply + " Ola 1 zle n",
                       opening("Ala") + header(0) + wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain);
    }
    expectDialogue("Ala 1 zle T Ola 1 zle n", opening("Ala") + header(0) + wrong(cp("Niestety nic nie wygrałeś"_cp)) +
                                                  playAgain + opening("Ola") + header(0) +
                                                  wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain);
}

TEST_F(Game, EndOfInputEndsTheProgramQuietlyAtEveryRead) {
    const struct {
        string input;
        string shown;
    } cases[] = {
        {"", opening("").substr(0, opening("").find(cp("Podaj imię: "_cp)) + 12)},
        {"Ala", opening("Ala") + header(0)},
        {"Ala 2", opening("Ala") + header(0) + lifelineMenu({1, 2, 3})},
        {"Ala 2 1", opening("Ala") + header(0) + lifelineMenu({1, 2, 3}) + audienceShown + answerNow},
        {"Ala 7 ", opening("Ala") + header(0) + badChoice + answerNow},
        {"Ala 1\n\n\n", opening("Ala") + header(0)},
        {"Ala 1 zle", opening("Ala") + header(0) + wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain},
        {"Ala 1 zle t", opening("Ala") + header(0) + wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain +
                            opening("").substr(0, opening("").find(cp("Podaj imię: "_cp)) + 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        expectDialogue(c.input, c.shown);
    }
}

TEST_F(Game, MissingFilesAreReportedWhereTheirLinesWouldStand) {
    const string failed = cp(" nie powiodło się\n"_cp);
    const string bad = cp("Bąd!"_cp);
    {
        SCOPED_TRACE("wygrana.txt");
        dir.remove("wygrana.txt");
        string shownHeader = header(0);
        shownHeader.replace(shownHeader.find(prize(0)), prize(0).size(), "Otwarcie pliku wygrana.txt" + failed + bad);
        expectDialogue("Ala 1 r n", opening("Ala") + shownHeader + "Otwarcie pliku wygrana.txt" + failed +
                                        cp("Wygrałeś "_cp) + bad + "\n" + cp("Poprawna odpowiedź: "_cp) + answer +
                                        "\n" + playAgain);
        writeContent();
    }
    {
        SCOPED_TRACE("exp.txt");
        dir.remove("exp.txt");
        expectDialogue("Ala 2 3 n 3 t zle n",
                       opening("Ala") + header(0) + lifelineMenu({1, 2, 3}) + "Otwarcie pliku exp.txt" + failed +
                           cp("Odpowiedź eksperta: "_cp) + bad + "\n\n" + answerNow + lifelineMenu({1, 2}) + usedUp +
                           answerNow + wrong(cp("Niestety nic nie wygrałeś"_cp)) + playAgain);
        writeContent();
    }
    {
        SCOPED_TRACE("odpowiedzi.txt");
        dir.remove("odpowiedzi.txt");
        const string lookupFailed = "Otwarcie pliku odpowiedzi.txt" + failed;
        expectDialogue("Ala 1 " + bad + " 1 " + answer + " n",
                       opening("Ala") + header(0) + lookupFailed + correct + header(1) + lookupFailed +
                           cp("Błędna odpowiedź\n"_cp) + cp("Niestety nic nie wygrałeś\n\n"_cp) + lookupFailed +
                           cp("Poprawna odpowiedź: "_cp) + bad + "\n" + playAgain);
        writeContent();
    }
    {
        SCOPED_TRACE("pytania.txt");
        dir.remove("pytania.txt");
        expectDialogue("Ala n", opening("Ala") + cp("Otwarcie pliku 'pytania.txt' nie powiodło się\n"_cp) +
                                    cp("Brak pytań do wylosowania.\n"_cp) + playAgain);
    }
}

TEST_F(Game, LineMissingFromAShortLevelFileIsReportedCountedFromOne) {
    content["wygrana.txt"] = prize(0) + "\n" + prize(1) + "\n";
    writeContent();
    string shownHeader = header(2);
    shownHeader.replace(shownHeader.find(prize(2)), prize(2).size(),
                        cp("W pliku wygrana.txt brakuje wiersza 3\n"_cp) + cp("Bąd!"_cp));
    expectDialogue("Ala\n" + climbInput(2) + "1 zle n",
                   opening("Ala") + climb(2) + shownHeader + wrong(cp("Wygrałeś 1000 złotych"_cp)) + playAgain);
}

TEST_F(Game, CrLfContentPlaysTheSame) {
    for (auto& [name, bytes] : content) {
        string crlf;
        for (char c : bytes) crlf += c == '\n' ? string("\r\n") : string(1, c);
        bytes = crlf;
    }
    writeContent();
    expectDialogue("Ala\n" + climbInput(2) + "2 2 t r n",
                   opening("Ala") + climb(2) + header(2) + lifelineMenu({1, 2, 3}) + halvesShown + answerNow +
                       resigned(2) + playAgain);
}

}  // namespace
