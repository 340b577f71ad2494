// The built game on a pseudo-terminal, as a player at a terminal sees it:
// what it writes is read on the master side, what the player types is
// written there. Every question of the fixture has the same lines, so what
// the game prints does not depend on the draw.
#include "console/cp852.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <utmp.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr auto patience = std::chrono::seconds(10);

// Text as a UTF-8 terminal shows it: the source's own encoding.
std::string utf8(std::string_view text) { return std::string(text); }

void writeContent(const ScratchDir& dir) {
    const std::pair<const char*, std::string_view> files[] = {
        {"pytania.txt", "Gdzie leży Łódź?"_cp},  {"odpowiedzi.txt", "Łódź"_cp},
        {"wygrana.txt", "500 zł"_cp},             {"przed.txt", "Pytanie za tysiąc"_cp},
        {"pub.txt", "A: 90%"_cp},                 {"pol.txt", "Łódź albo Kraków"_cp},
        {"exp.txt", "Na pewno Łódź"_cp},
    };
    for (const auto& [name, line] : files) dir.write(name, repeatLines(std::string(line), 13));
}

// The game on a terminal of its own, killed at the end if still running.
class TerminalGame {
public:
    // The locale variables are only those in `env`; with `outputFile`,
    // standard output goes to that file in `dir` instead of the terminal.
    TerminalGame(const ScratchDir& dir, const Environment& env, const std::string& outputFile = "") {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
        child = fork();
        if (child == 0) {
            close(master);
            if (login_tty(slave) != 0 || chdir(dir.path.c_str()) != 0) _exit(127);
            if (!outputFile.empty()) {
                int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
            }
            for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) unsetenv(name);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            execl(KWOTOMANIA_BINARY, "kwotomania", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    ~TerminalGame() {
        if (child > 0 && status == -1) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }

    TerminalGame(const TerminalGame&) = delete;
    TerminalGame& operator=(const TerminalGame&) = delete;

    bool started() const { return child > 0; }

    void type(std::string_view keys) {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Waits until `text` appears after what the previous waits found; what
    // came before stays behind, so the same text may be waited for again.
    bool waitFor(std::string_view text, Clock::duration limit = patience) {
        auto deadline = Clock::now() + limit;
        while (true) {
            std::size_t at = shown.find(text, searchFrom);
            if (at != std::string::npos) {
                searchFrom = at + text.size();
                return true;
            }
            if (Clock::now() > deadline || !readSome(deadline)) return false;
        }
    }

    // Everything after what the waits found so far.
    std::string rest() const { return shown.substr(searchFrom); }
    const std::string& everything() const { return shown; }

    struct termios mode() const {
        struct termios now {};
        tcgetattr(slave, &now);
        return now;
    }

    // Waits until the terminal is (or is not) in line mode, the mode the
    // game reads words in; the pause turns it off while it waits for a key.
    bool waitForLineMode(bool on) {
        auto deadline = Clock::now() + patience;
        while (((mode().c_lflag & ICANON) != 0) != on) {
            if (Clock::now() > deadline) return false;
            readSome(Clock::now() + std::chrono::milliseconds(5));
        }
        return true;
    }

    // The wait status once the game has ended; -1 if it has not in time.
    int waitForEnd() {
        auto deadline = Clock::now() + patience;
        while (status == -1 && Clock::now() < deadline) {
            int raw = 0;
            if (waitpid(child, &raw, WNOHANG) == child) status = raw;
            else readSome(Clock::now() + std::chrono::milliseconds(5));
        }
        while (readSome(Clock::now())) {
        }
        return status;
    }

private:
    // Reads what the game has written by `deadline`; false if nothing came.
    bool readSome(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        struct pollfd out = {master, POLLIN, 0};
        if (poll(&out, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) return false;
        char bytes[4096];
        ssize_t got = read(master, bytes, sizeof bytes);
        if (got <= 0) return false;
        shown.append(bytes, static_cast<std::size_t>(got));
        return true;
    }

    int master = -1;
    int slave = -1;  // kept open here too, so its settings can be read
    pid_t child = -1;
    int status = -1;
    std::string shown;
    std::size_t searchFrom = 0;
};

bool endedNormally(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Whole UTF-8 characters only: no byte of code page 852 slipped through.
bool isUtf8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

class Terminal : public ::testing::Test {
protected:
    void SetUp() override { writeContent(dir); }
    ScratchDir dir;
};

TEST_F(Terminal, UtfEightPlayerGetsUtfEightAndAnswersInPolish) {
    TerminalGame game(dir, {{"LANG", "C.UTF-8"}});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.waitFor(utf8("Podaj imię: "))) << game.rest();
    game.type("Łucja\n");
    ASSERT_TRUE(game.waitFor(utf8("Łucja witaj w grze Kwotomania!"))) << game.rest();
    ASSERT_TRUE(game.waitFor(utf8("Aby kontynuować, naciśnij dowolny klawisz . . ."))) << game.rest();
    game.type("x");
    ASSERT_TRUE(game.waitFor(utf8("Gdzie leży Łódź?"))) << game.rest();
    ASSERT_TRUE(game.waitFor(utf8("2. Skorzytać z koła ratunkowego"))) << game.rest();
    game.type("1\nŁódź\n");
    ASSERT_TRUE(game.waitFor(utf8("Poprawna odpowiedź!"))) << game.rest();
    ASSERT_TRUE(game.waitFor(utf8("naciśnij dowolny klawisz . . ."))) << game.rest();
    game.type("x");
    ASSERT_TRUE(game.waitFor(utf8("Co chcesz zrobić?"))) << game.rest();
    game.type("\x04");  // Ctrl+D: the end of the input
    EXPECT_TRUE(endedNormally(game.waitForEnd()));
    EXPECT_TRUE(isUtf8(game.everything()));
}

TEST_F(Terminal, WhatCodePage852LacksComesBackAsOneQuestionMarkPerCharacter) {
    TerminalGame game(dir, {{"LANG", "C.UTF-8"}});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.waitFor(utf8("Podaj imię: "))) << game.rest();
    game.type("Zoë€\xFFż\n");  // ë is in code page 852, the euro sign is not, 0xFF is no UTF-8
    EXPECT_TRUE(game.waitFor(utf8("Zoë??ż witaj w grze"))) << game.rest();
}

// The game started with the locale variables `env` greets the player with
// `prompt`, and ends quietly on Ctrl+D.
void expectNamePrompt(const ScratchDir& dir, const Environment& env, const std::string& prompt) {
    std::string names;
    for (const auto& [name, value] : env) names += name + "=" + value + " ";
    SCOPED_TRACE(names);
    TerminalGame game(dir, env);
    ASSERT_TRUE(game.started());
    EXPECT_TRUE(game.waitFor(prompt)) << game.rest();
    game.type("\x04");
    int status = game.waitForEnd();
    EXPECT_TRUE(endedNormally(status)) << status << game.rest();
}

// The terminal's character set follows the locale variables, in glibc's
// order: LC_ALL, then LC_CTYPE, then LANG; the plain C locale means UTF-8.
TEST_F(Terminal, CharacterSetComesFromTheLocale) {
    const Environment cases[] = {
        {{"LANG", "C.UTF-8"}},
        {{"LC_ALL", "C.UTF-8"}, {"LANG", "C"}},
        {{"LC_ALL", "C"}},
        {{"LANG", "POSIX"}},
        {},
        {{"LANG", "xx_XX.NOT-INSTALLED"}},
    };
    for (const Environment& env : cases) expectNamePrompt(dir, env, utf8("Podaj imię: "));
}

// Locales with code page 852 and ISO 8859-2, made for the test with glibc's
// localedef; none when the system has no locale sources.
class OtherLocales : public Terminal {
protected:
    void SetUp() override {
        Terminal::SetUp();
        for (const char* charset : {"IBM852", "ISO-8859-2"}) {
            std::string command = "localedef -i C -f " + std::string(charset) + " '" + locales.path +
                                  "/C." + charset + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot make C." << charset;
        }
    }
    ScratchDir locales;
};

TEST_F(OtherLocales, CodePage852PassesUnchangedAndOtherSetsAreTranslated) {
    struct Case {
        Environment env;
        std::string expected;
    } cases[] = {
        {{{"LANG", "C.IBM852"}}, std::string("Podaj imię: "_cp)},
        {{{"LANG", "C.ISO-8859-2"}}, "Podaj imi\xEA: "},
        {{{"LC_CTYPE", "C.IBM852"}, {"LANG", "C.ISO-8859-2"}}, std::string("Podaj imię: "_cp)},
        {{{"LC_ALL", "C.ISO-8859-2"}, {"LC_CTYPE", "C.IBM852"}}, "Podaj imi\xEA: "},
    };
    for (Case& c : cases) {
        c.env.push_back({"LOCPATH", locales.path});
        expectNamePrompt(dir, c.env, c.expected);
    }
}

TEST_F(OtherLocales, CodePage852TerminalTypesCodePage852) {
    TerminalGame game(dir, {{"LANG", "C.IBM852"}, {"LOCPATH", locales.path}});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.waitFor("Podaj imię: "_cp)) << game.rest();
    game.type(std::string("Łucja"_cp) + "\n");
    EXPECT_TRUE(game.waitFor("Łucja witaj w grze"_cp)) << game.rest();
}

TEST_F(Terminal, OutputToAFileStaysCodePage852WhileTypingIsTranslated) {
    TerminalGame game(dir, {{"LANG", "C.UTF-8"}}, "out.txt");
    ASSERT_TRUE(game.started());
    // Nothing to watch on the terminal: the pauses show in its mode.
    game.type("Łucja\n");
    ASSERT_TRUE(game.waitForLineMode(false));
    game.type("x");
    ASSERT_TRUE(game.waitForLineMode(true));
    game.type("1\nŁódź\n");
    ASSERT_TRUE(game.waitForLineMode(false));
    game.type("x");
    ASSERT_TRUE(game.waitForLineMode(true));
    game.type("\x04");
    EXPECT_TRUE(endedNormally(game.waitForEnd()));

    std::string file = dir.read("out.txt");
    for (std::string_view line : {"Podaj imię: "_cp, "Łucja witaj w grze Kwotomania!"_cp,
                                  "Gdzie leży Łódź?"_cp, "Poprawna odpowiedź!"_cp})
        EXPECT_NE(file.find(line), std::string::npos) << line;
    EXPECT_EQ(file.find(utf8("Łódź")), std::string::npos);
}

TEST_F(Terminal, PauseWaitsForAKey) {
    TerminalGame game(dir, {{"LANG", "C.UTF-8"}});
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.waitFor(utf8("Podaj imię: "))) << game.rest();
    game.type("Jan\n");
    ASSERT_TRUE(game.waitFor(utf8("naciśnij dowolny klawisz . . ."))) << game.rest();
    EXPECT_FALSE(game.waitFor("Aktualna wygrana", std::chrono::milliseconds(400)));
    EXPECT_EQ(game.rest(), "");
    game.type("ż");  // a two-byte letter is one key
    EXPECT_TRUE(game.waitFor("Aktualna wygrana")) << game.rest();
    EXPECT_TRUE(game.waitFor(utf8("Co chcesz zrobić?"))) << game.rest();
}

TEST_F(Terminal, CtrlCDuringThePauseGivesTheTerminalBackAsItWas) {
    TerminalGame game(dir, {{"LANG", "C.UTF-8"}});
    ASSERT_TRUE(game.started());
    const struct termios before = game.mode();
    game.type("Jan\n");
    ASSERT_TRUE(game.waitForLineMode(false));  // the pause has the terminal now
    game.type("\x03");                          // Ctrl+C
    int status = game.waitForEnd();
    ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);

    const struct termios after = game.mode();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

}  // namespace
