// The translation between code page 852 and a terminal's character set,
// fed in pieces the way a terminal delivers them.
#include "console/cp852.h"
#include "console/recode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <istream>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const std::string lodzUtf8 = "Łódź";  // the source is UTF-8
const std::string lodzCp852{"Łódź"_cp};

// Both ends of a pipe, closed when done.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
    Pipe() {
        int ends[2];
        if (pipe(ends) == 0) {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }
    ~Pipe() {
        closeWriteEnd();
        if (readEnd >= 0) close(readEnd);
    }
    void closeWriteEnd() {
        if (writeEnd >= 0) close(writeEnd);
        writeEnd = -1;
    }
    void put(const std::string& bytes) const {
        ASSERT_EQ(write(writeEnd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What is in the pipe right now, without waiting for more.
    std::string available() const {
        int flags = fcntl(readEnd, F_GETFL);
        fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
        std::string bytes;
        char chunk[4096];
        ssize_t got;
        while ((got = read(readEnd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
        fcntl(readEnd, F_SETFL, flags);
        return bytes;
    }
};

TEST(Recoder, CharacterCutAnywhereComesOutWhole) {
    const std::string text = lodzUtf8 + "!";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        Recoder recoder("UTF-8", "CP852");
        std::string out = recoder.convert(text.substr(0, cut));
        out += recoder.convert(text.substr(cut));
        EXPECT_EQ(out, lodzCp852 + "!");
        EXPECT_EQ(recoder.finish(), "");
    }
}

TEST(Recoder, WhatCodePage852LacksBecomesOneQuestionMarkPerCharacter) {
    struct Case {
        std::string typed, expected;
    } cases[] = {
        {"a\xE2\x82\xAC" "b", "a?b"},          // the euro sign, three bytes
        {"\xF0\x9F\x98\x80" "x", "?x"},        // an emoji, four bytes
        {"\xFF" "z", "?z"},                    // a byte that is no UTF-8 at all
        {"\xC5" "Z", "?Z"},                    // a lead byte without its follower
        {"\xE2\x82", "?"},                     // cut off by the end of the input
        {"\xC3\x9F", "\xE1"},                  // ß is in code page 852
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Recoder recoder("UTF-8", "CP852");
        std::string out = recoder.convert(c.typed);
        out += recoder.finish();
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Recoder, ToAnotherSingleByteSet) {
    Recoder recoder("CP852", "ISO-8859-2");
    // Łódź in ISO 8859-2; the box-drawing bar 0xB3 has no place there.
    EXPECT_EQ(recoder.convert(lodzCp852 + "\xB3"), "\xA3\xF3" "d\xBC?");
}

TEST(NeedsRecoding, OnlyForOtherSetsIconvKnows) {
    struct Case {
        const char* charset;
        bool needed;
    } cases[] = {
        {"CP852", false},     {"IBM852", false},    {"852", false},
        {"UTF-8", true},      {"ISO-8859-2", true}, {"CP1250", true},
        {"NO-SUCH-SET", false},
    };
    for (const Case& c : cases) EXPECT_EQ(needsRecoding(c.charset), c.needed) << c.charset;
}

TEST(TerminalWriter, EveryFlushSendsWhatWasWritten) {
    Pipe pipe;
    TerminalWriter writer(pipe.writeEnd, "CP852", "UTF-8");
    std::ostream out(&writer);
    out << lodzCp852;
    EXPECT_EQ(pipe.available(), "");  // still in the buffer
    out << std::endl;
    EXPECT_EQ(pipe.available(), lodzUtf8 + "\n");
    out << "?" << std::flush;
    EXPECT_EQ(pipe.available(), "?");
}

TEST(TerminalWriter, CharactersCutByFlushesAndAFullBufferComeOutWhole) {
    Pipe pipe;
    TerminalWriter writer(pipe.writeEnd, "UTF-8", "CP852");
    std::ostream out(&writer);
    out << lodzUtf8.substr(0, 1) << std::flush;
    out << lodzUtf8.substr(1) << std::flush;
    EXPECT_EQ(pipe.available(), lodzCp852);

    // Far more than the buffer holds, so buffer ends fall inside letters.
    std::string many;
    for (int i = 0; i < 500; ++i) many += lodzUtf8;
    out << many << std::flush;
    std::string expected;
    for (int i = 0; i < 500; ++i) expected += lodzCp852;
    EXPECT_EQ(pipe.available(), expected);
}

TEST(TerminalReader, CharacterSplitAcrossTwoReads) {
    Pipe pipe;
    TerminalReader reader(pipe.readEnd, "UTF-8", "CP852");
    std::istream in(&reader);
    pipe.put(lodzUtf8.substr(0, 1));
    // The rest comes a moment later, as the first read is already waiting.
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pipe.put(lodzUtf8.substr(1) + " 42\n");
        pipe.closeWriteEnd();
    });
    std::string word;
    int number = 0;
    in >> word >> number;
    rest.join();
    EXPECT_EQ(word, lodzCp852);
    EXPECT_EQ(number, 42);
    EXPECT_FALSE(in >> word);
    EXPECT_TRUE(in.eof());
}

TEST(TerminalReader, BadBytesAndAnUnfinishedLetterAtTheEndGiveQuestionMarks) {
    Pipe pipe;
    TerminalReader reader(pipe.readEnd, "UTF-8", "CP852");
    std::istream in(&reader);
    pipe.put("\xFF\xFE" "a \xC5\x81\xC5");
    pipe.closeWriteEnd();
    std::string first, second;
    in >> first >> second;
    EXPECT_EQ(first, "??a");
    EXPECT_EQ(second, "\x9D?");  // Ł, then the lead byte the input ended in
    EXPECT_FALSE(in >> first);
}

}  // namespace
