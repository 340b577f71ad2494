#include "../src/console/cp852.h"
#include "../src/data/lines.h"
#include "support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class Lookup : public InScratchDir {};

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

const LineCase lineCases[] = {
    {"lf between lines", "abc\ndef", {"abc", "def"}},
    {"lf after last line", "abc\ndef\n", {"abc", "def"}},
    {"cr lf", "abc\r\ndef\r\n", {"abc", "def"}},
    {"two lf make an empty line", "abc\n\ndef", {"abc", "", "def"}},
    {"a single lf", "\n", {""}},
    {"empty file", "", {}},
    {"lone cr inside a line", "abc\rdef\n", {"abc\rdef"}},
    {"cr at the very end", "abc\r", {"abc\r"}},
    {"cr cr lf keeps one cr", "abc\r\r\n", {"abc\r"}},
    {"two line ends at the end", "abc\n\n", {"abc", ""}},
    {"byte order mark belongs to line 0", "\xEF\xBB\xBF" "abc\n", {"\xEF\xBB\xBF" "abc"}},
    {"blanks and tabs kept", " a\tb \n", {" a\tb "}},
    {"nul and 0x1a are ordinary bytes", std::string("a\0b\x1A" "c\n", 6), {std::string("a\0b\x1A" "c", 5)}},
};

TEST_F(Lookup, LineRules) {
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.name);
        dir.write("pytania.txt", c.bytes);
        EXPECT_EQ(countQuestions(), static_cast<std::int32_t>(c.lines.size()));
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(readLine(static_cast<std::int32_t>(i), "pytania.txt"), c.lines[i]) << "line " << i;
        std::vector<std::string> visited;
        std::FILE* plik = std::fopen("pytania.txt", "rb");
        std::string tmp;
        splitLines(plik, -1, tmp, [&](std::int32_t number, const std::string& line) {
            EXPECT_EQ(number, static_cast<std::int32_t>(visited.size()));
            visited.push_back(line);
        });
        std::fclose(plik);
        EXPECT_EQ(visited, c.lines);
    }
    EXPECT_EQ(console.str(), "");
}

TEST_F(Lookup, LinesLongerThanTheReadChunk) {
    std::string longLine(200000, 'x');
    std::string file = longLine + "\r\n" + longLine + "y\n";
    // A CR LF that straddles two chunks still ends the line.
    file = std::string(65535, 'a') + "\r\nb\n" + file;
    dir.write("pytania.txt", file);
    EXPECT_EQ(countQuestions(), 4);
    EXPECT_EQ(readLine(0, "pytania.txt"), std::string(65535, 'a'));
    EXPECT_EQ(readLine(1, "pytania.txt"), "b");
    EXPECT_EQ(readLine(2, "pytania.txt"), longLine);
    EXPECT_EQ(readLine(3, "pytania.txt"), longLine + "y");
}

TEST_F(Lookup, MissingFileIsReportedAndGivesFallback) {
    EXPECT_EQ(readLine(0, "exp.txt"), "Bąd!"_cp);
    EXPECT_EQ(countQuestions(), 0);
    EXPECT_EQ(console.str(), std::string("Otwarcie pliku exp.txt nie powiodło się\n"_cp) +
                                 std::string("Otwarcie pliku 'pytania.txt' nie powiodło się\n"_cp));
}

TEST_F(Lookup, LineBeyondTheFileIsReportedCountedFromOne) {
    dir.write("wygrana.txt", "0 zł\n1 zł\n");
    EXPECT_EQ(readLine(2, "wygrana.txt"), "Bąd!"_cp);
    EXPECT_EQ(console.str(), "W pliku wygrana.txt brakuje wiersza 3\n"_cp);
}

// Root may write any file, so as root the check runs in a child that has
// given up its rights.
bool readOnlyQuestionFileBehaves(std::ostringstream& console) {
    bool counted = countQuestions() == 0;
    bool read = readLine(1, "pytania.txt") == "b";
    bool reported = console.str() == "Otwarcie pliku 'pytania.txt' nie powiodło się\n"_cp;
    return counted && read && reported;
}

TEST_F(Lookup, ReadOnlyQuestionFileCannotBeCountedButCanBeRead) {
    dir.write("pytania.txt", "a\nb\n");
    ASSERT_EQ(chmod("pytania.txt", 0444), 0);
    if (geteuid() != 0) {
        EXPECT_TRUE(readOnlyQuestionFileBehaves(console));
        return;
    }
    chmod(dir.path.c_str(), 0755);
    pid_t child = fork();
    if (child == 0) {
        bool ok = setgid(65534) == 0 && setuid(65534) == 0 && readOnlyQuestionFileBehaves(console);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Lookup, LookupsNeverChangeTheFile) {
    const std::string bytes = "abc\r\ndef\rghi\n\n";
    dir.write("pytania.txt", bytes);
    countQuestions();
    readLine(1, "pytania.txt");
    readLine(9, "pytania.txt");
    EXPECT_EQ(dir.read("pytania.txt"), bytes);
}

TEST_F(Lookup, EditedFileCountsFromTheNextLookup) {
    dir.write("przed.txt", "old\n");
    EXPECT_EQ(readLine(0, "przed.txt"), "old");
    dir.write("przed.txt", "new\n");
    EXPECT_EQ(readLine(0, "przed.txt"), "new");
}

}  // namespace
