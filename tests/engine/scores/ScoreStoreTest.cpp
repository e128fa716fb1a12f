/*
 * Tests ScoreStore, the in-memory list of name=value lines read from and written to scores.txt.
 * The tests cover how loadText splits text, how names and values are found by position or by
 * case-insensitive name, and how writeLines emits CRLF lines plus any bytes from a NUL onward.
 * They also check that rewrites, lookup hints, very long lines and line backups leave the written
 * bytes as expected. The helpers linesOf and written turn a store into its lines and into the
 * bytes a save would receive.
 */
#include "scores/ScoreStore.h"

#include <gtest/gtest.h>
#include <vector>

namespace quorvals {
namespace {

std::vector<std::string> linesOf(const ScoreStore& store) {
    std::vector<std::string> lines;
    for (int i = 0; i < store.count(); ++i)
        lines.emplace_back(store.lineAt(i));
    return lines;
}

std::string written(const ScoreStore& store) {
    std::string bytes;
    store.writeLines([&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

// Each of "\r\n", "\n" and "\r" ends a line, and a final break adds no empty line. "\n\r"
// therefore gives "a=1" and one empty line, a NUL ends the lines, and bytes such as 0xFF stay as
// they are.
TEST(ScoreStore, SplitsTextByTheReadingRules) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a=1", {"a=1"}},
        {"a=1\r\n", {"a=1"}},
        {"a=1\nb=2\n", {"a=1", "b=2"}},
        {"a=1\rb=2", {"a=1", "b=2"}},
        {"a=1\r\nb=2\r\n", {"a=1", "b=2"}},
        {"a=1\n\nb=2", {"a=1", "", "b=2"}},
        {"a=1\n\r", {"a=1", ""}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {std::string("a=1\0b=2\n", 8), {"a=1"}},
        {std::string("a=1\nb\0=2", 8), {"a=1", "b"}},
        {"a=\xFF\xFE\n", {"a=\xFF\xFE"}},
    };
    for (const Case& c : cases) {
        ScoreStore store;
        store.loadText(c.text);
        EXPECT_EQ(linesOf(store), c.lines) << testing::PrintToString(c.text);
    }
}

// The line is scanned many bytes at a time: an "=" or a break at any offset of a long line.
TEST(ScoreStore, FindsNamesAndBreaksAtEveryOffsetOfALongLine) {
    // A 40-byte line with the "=" or the break at every offset covers every position within a
    // multi-byte scan step.
    const std::string long40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    for (std::size_t at = 0; at < long40.size(); ++at) {
        for (const std::string breakText : {"\r\n", "\n", "\r"}) {
            std::string named = long40, unnamed = long40;
            named[at] = '=';
            ScoreStore store;
            // This builds three lines: one with "=" at offset at, one with the same prefix and no
            // "=", and "=x=y", whose value is split at its first "=".
            store.loadText(named + breakText + unnamed.substr(0, at) + breakText + "=x=y");
            ASSERT_EQ(store.count(), 3) << at;
            EXPECT_EQ(store.nameAt(0), long40.substr(0, at)) << at;
            EXPECT_EQ(store.valueAt(0), long40.substr(at + 1)) << at;
            EXPECT_EQ(store.lineAt(1), long40.substr(0, at)) << at;
            EXPECT_EQ(store.nameAt(1), "") << at;
            EXPECT_EQ(store.valueAt(2), "x=y");
        }
    }
}

TEST(ScoreStore, NamesAndValuesByPosition) {
    ScoreStore store;
    store.loadText("a.x.bmp=2\nno equals\n\n=7\nk==v");
    EXPECT_EQ(store.nameAt(0), "a.x.bmp");
    EXPECT_EQ(store.valueAt(0), "2");
    EXPECT_EQ(store.nameAt(1), "");
    EXPECT_EQ(store.valueAt(1), "o equals"); // the text less its first character
    EXPECT_EQ(store.valueAt(2), "");
    EXPECT_EQ(store.nameAt(3), "");
    EXPECT_EQ(store.valueAt(3), "7");
    // A line is split at its first "=", so "k==v" has the name k and the value "=v".
    EXPECT_EQ(store.valueAt(4), "=v");

    store.setValueAt(1, "5");
    // A line without "=" gets an empty name, so setting its value writes "=5".
    EXPECT_EQ(store.lineAt(1), "=5");
    store.setValueAt(0, "9");
    EXPECT_EQ(store.lineAt(0), "a.x.bmp=9");
}

TEST(ScoreStore, LooksUpTheFirstLineIgnoringCaseAndKeepsTheCallersSpelling) {
    ScoreStore store;
    store.loadText("x=1\nWater.bmp=4\nwater.BMP=8\n=3\n");
    // Of two spellings of the same name, the earlier line wins: 4 from Water.bmp, not 8 from
    // water.BMP.
    EXPECT_EQ(store.valueOf("WATER.bmp"), "4");
    EXPECT_EQ(store.valueOf("missing.bmp"), "");
    EXPECT_EQ(store.valueOf(""), ""); // an empty name never matches

    store.setValueOf("wAtEr.bmp", "5");
    // Setting a value also rewrites the name in the caller's spelling and leaves the later
    // duplicate alone.
    EXPECT_EQ(store.lineAt(1), "wAtEr.bmp=5");
    EXPECT_EQ(store.lineAt(2), "water.BMP=8");

    store.setValueOf("new.bmp", "0");
    EXPECT_EQ(store.count(), 5);
    EXPECT_EQ(store.lineAt(4), "new.bmp=0");
    EXPECT_EQ(store.indexOf("NEW.BMP"), 4);
}

TEST(ScoreStore, WritesEveryLineWithCrLfWhateverItsHistory) {
    ScoreStore store;
    store.loadText("a=1\r\nb=2\r\n\r\nc=3\nd=4\re=5");
    store.setValueOf("B", "7");
    store.append("f", "0");
    store.setValueAt(0, "9");
    std::string written;
    int pieces = 0;
    store.writeLines([&](std::string_view bytes) {
        written += bytes;
        ++pieces;
    });
    // Every line ends in CRLF on output, including lines that had a bare "\n", a bare "\r" or no
    // break at all.
    EXPECT_EQ(written, "a=9\r\nB=7\r\n\r\nc=3\r\nd=4\r\ne=5\r\nf=0\r\n");

    // A file the quiz wrote goes out in one piece, also after answers that keep a line's length.
    ScoreStore untouched;
    untouched.loadText("x=1\r\ny=2\r\nz=3\r\n");
    untouched.setValueOf("Y", "5");
    untouched.setValueAt(2, "0");
    pieces = 0;
    written.clear();
    untouched.writeLines([&](std::string_view bytes) {
        written += bytes;
        ++pieces;
    });
    EXPECT_EQ(written, "x=1\r\nY=5\r\nz=0\r\n");
    EXPECT_EQ(pieces, 1);
}

TEST(ScoreStore, FindsEveryNameOfALargeStore) {
    ScoreStore store;
    std::string text;
    // 50000 lines make a linear scan and an index lookup give visibly different costs; each name
    // must still be found.
    for (int i = 0; i < 50000; ++i)
        text += std::to_string(i) + ".Word.bmp=" + std::to_string(i % 4) + "\r\n";
    store.loadText(text);
    for (int i = 0; i < 50000; i += 997)
        ASSERT_EQ(store.indexOf(std::to_string(i) + ".word.BMP"), i);
    for (int i = 0; i < 1000; ++i)
        store.setValueOf("extra" + std::to_string(i) + ".bmp", "0");
    EXPECT_EQ(store.indexOf("EXTRA999.bmp"), 50999);
    EXPECT_EQ(store.indexOf("0.Word.bmp"), 0);
    EXPECT_EQ(store.indexOf("7.WORD.bmp", 7), 7);
    EXPECT_EQ(store.indexOf("7.WORD.bmp", 8), 7); // a wrong hint costs a lookup, nothing else
}

TEST(ScoreStore, AHintNeverFindsALaterDuplicate) {
    ScoreStore store;
    store.loadText("a.bmp=1\nA.BMP=2\n");
    EXPECT_EQ(store.indexOf("a.bmp", 1), 0);
}

TEST(ScoreStore, WritesTheBytesFromANulOnwardAfterTheLinesAtEverySave) {
    // This 16-byte tail starts with a NUL, so loadText keeps it out of the lines.
    const std::string tail("\0b.bmp=3\r\nnotes\xFF", 16);
    ScoreStore store;
    store.loadText("a.bmp=1\nc.bmp=2" + tail);
    EXPECT_EQ(linesOf(store), (std::vector<std::string>{"a.bmp=1", "c.bmp=2"}));
    store.setValueOf("a.bmp", "2");
    const std::string first = written(store);
    EXPECT_EQ(first, "a.bmp=2\r\nc.bmp=2\r\n" + tail);

    // Reloading the saved bytes and saving again keeps the tail, so it survives any number of
    // runs.
    ScoreStore again; // the next run reads what this one saved
    again.loadText(first);
    again.setValueOf("c.bmp", "0");
    EXPECT_EQ(written(again), "a.bmp=2\r\nc.bmp=0\r\n" + tail);
}

// The answers of months: a line rewritten over and over must not grow the buffer without end.
TEST(ScoreStore, ReclaimsDeadTextWithoutChangingWhatIsWritten) {
    ScoreStore store;
    std::string text = "untouched=1\n";
    for (int i = 0; i < 20; ++i)
        text += std::to_string(i) + "." + std::string(200, 'n') + ".bmp=0\r\n";
    store.loadText(text + std::string("\0tail", 5));
    std::vector<std::string> model = linesOf(store);
    for (int answer = 0; answer < 5000; ++answer) {
        const int position = 1 + answer % 20;
        const std::string value = std::to_string(answer);
        // Odd answers set by position and even answers set by name, so both paths are measured.
        if (answer % 2)
            store.setValueAt(position, value);
        else
            store.setValueOf(store.nameAt(position), value);
        model[position] = std::string(store.nameAt(position)) + "=" + value;
        // After 5000 rewrites the buffer may be at most twice the loaded text plus 256 bytes.
        ASSERT_LE(store.bufferBytes(), 2 * text.size() + 256) << "after answer " << answer;
    }
    std::string expected;
    for (const std::string& line : model)
        expected += line + "\r\n";
    EXPECT_EQ(written(store), expected + std::string("\0tail", 5));
    EXPECT_EQ(store.indexOf("19." + std::string(200, 'N') + ".BMP"), 20);
}

// A hand-edited file may hold lines of any length; most are short and stored so.
TEST(ScoreStore, KeepsLinesOfEveryLengthAroundTheShortForm) {
    ScoreStore store;
    const std::string longName = std::string(70000, 'n') + ".bmp";
    const std::string longValue(65535, '7');
    const std::string edge(65534, 'e'); // the longest line of the short form
    // This loads a name of 70004 bytes, a value of 65535 bytes, and the 65534-byte edge line both
    // without and with a trailing "=".
    store.loadText("a.bmp=1\n" + longName + "=2\nb.bmp=" + longValue + "\n" + edge + "\n" + edge +
                   "=\nc.bmp=3");
    ASSERT_EQ(store.count(), 6);
    EXPECT_EQ(store.indexOf(longName), 1);
    EXPECT_EQ(store.valueAt(2), longValue);
    EXPECT_EQ(store.nameAt(3), "");
    EXPECT_EQ(store.lineAt(3), edge);
    EXPECT_EQ(store.nameAt(4), edge);
    EXPECT_EQ(store.valueAt(5), "3");

    store.setValueOf("B.BMP", "4");               // long to short
    store.setValueAt(5, std::string(90000, '1')); // short to long
    store.setValueOf(longName, "5");
    EXPECT_EQ(written(store), "a.bmp=1\r\n" + longName + "=5\r\nB.BMP=4\r\n" + edge + "\r\n" +
                                  edge + "=\r\nc.bmp=" + std::string(90000, '1') + "\r\n");
    // The lookup ignores case, so the lowercase name still finds the line now spelled B.BMP.
    EXPECT_EQ(store.indexOf("b.bmp"), 2);
}

TEST(ScoreStore, RestoresALineExactlyAsItWas) {
    ScoreStore store;
    store.loadText("x=1\nWater.bmp=  +2\nwater.BMP=8\n");
    const ScoreStore::LineBackup before = store.backUp(1);
    store.setValueOf("WATER.BMP", "3");
    store.restore(before);
    EXPECT_EQ(written(store), "x=1\r\nWater.bmp=  +2\r\nwater.BMP=8\r\n");
    EXPECT_EQ(store.indexOf("water.bmp"), 1);
}

} // namespace
} // namespace quorvals
