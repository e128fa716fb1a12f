/*
 * Tests rankedChineseCharacters, which reads bzip2-compressed Unihan_Readings and
 * Unihan_OtherMappings files from a folder and returns ranked characters, each with a meaning and
 * a numbered pinyin. A small Database written into a TempFolder yields a ranking that is checked
 * row by row. Each fault case damages one copy of that database in one way and expects a
 * runtime_error naming the file and the reason. The last suite reads the system database through
 * the default folder and checks that every answer it gives can serve as a picture name.
 */
#include "ChineseCharacters.h"

#include "TempFolder.h"

#include <bzlib.h>
#include <functional>
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <stdexcept>

using namespace quorvals;
using quorvals::test::TempFolder;

namespace {

// Compresses text into one bzip2 stream at block size 1 with the default work factor. The buffer
// starts at the input size plus one percent plus 600 bytes, so even incompressible text fits. On
// return, size holds the bytes written and the string is cut to it. A failed call is recorded as a
// test failure, but the buffer is still returned.
std::string bzip2(const std::string& text) {
    std::string compressed(text.size() + text.size() / 100 + 600, '\0');
    unsigned size = static_cast<unsigned>(compressed.size());
    const int status =
        BZ2_bzBuffToBuffCompress(compressed.data(), &size, const_cast<char*>(text.data()),
                                 static_cast<unsigned>(text.size()), 1, 0, 0);
    EXPECT_EQ(status, BZ_OK);
    compressed.resize(size);
    return compressed;
}

// The CRLF endings on the U+4E03 lines check that a carriage return does not spoil the value: 七
// still ranks and reads qi1. U+94DD has no kDefinition, so its row shows an empty meaning before
// the slash.
const std::string kReadings = "# Unihan_Readings.txt, written for these tests\n"
                              "#\n"
                              "U+4E00\tkDefinition\tone; a, an; alone\n"
                              "U+4E00\tkHanyuPinlu\tyī(100)\n"
                              "U+4E00\tkMandarin\tyī\n"
                              "U+4E09\tkDefinition\tthree\n"
                              "U+4E09\tkHanyuPinlu\tsān(30)\n"
                              "U+4E03\tkDefinition\tseven\r\n"
                              "U+4E03\tkHanyuPinlu\tqī(30)\r\n"
                              "U+4E5F\tkDefinition\talso\n"
                              "U+4E5F\tkHanyuPinlu\tyě\n"
                              "U+4E5F\tkMandarin\tyě yē\n"
                              "U+4E86\tkDefinition\tto finish; particle of completed action\n"
                              "U+4E86\tkHanyuPinlu\tle(60) liǎo(50)\n"
                              "U+4E86\tkMandarin\tliǎo\n"
                              "U+4E8C\tkDefinition\ttwo\n"
                              "U+4E8C\tkMandarin\tèr\n"
                              "U+55EF\tkDefinition\tinterjection\n"
                              "U+55EF\tkHanyuPinlu\tń(5) ň(5)\n"
                              "U+9019\tkDefinition\tthis\n"
                              "U+9019\tkHanyuPinlu\tzhè(200)\n"
                              "U+94DD\tkHanyuPinlu\tlǚ(3)\n";

// Written as two streams one after the other, as parallel compressors write them.
const std::string kOtherMappingsFirstStream = "# Unihan_OtherMappings.txt\n"
                                              "U+4E00\tkTGH\t2013:1\n"
                                              "U+4E03\tkTGH\t2013:3\n"
                                              "U+4E09\tkTGH\t2013:4\n"
                                              "U+4E5F\tkTGH\t2013:30\n";
// 了, 二, 嗯 and 铝 get their kTGH only from this stream, so their presence in the ranking proves that
// the second stream is read. U+9019 has only kBigFive here, so it gets no kTGH.
const std::string kOtherMappingsSecondStream = "U+4E86\tkTGH\t2013:7\n"
                                               "U+4E8C\tkTGH\t2013:2\n"
                                               "U+55EF\tkTGH\t2013:5000\n"
                                               "U+9019\tkBigFive\tB36F\n"
                                               "U+94DD\tkTGH\t2013:3000\n";

// Each Database writes a fresh pair of compressed files into its own temporary folder, so a fault
// case damages only its own copy.
struct Database {
    TempFolder folder;
    Database() {
        folder.write("Unihan_Readings.txt.bz2", bzip2(kReadings));
        folder.write("Unihan_OtherMappings.txt.bz2",
                     bzip2(kOtherMappingsFirstStream) + bzip2(kOtherMappingsSecondStream));
    }
    std::vector<ChineseCharacter> ranked() const {
        return rankedChineseCharacters(QString::fromStdString(folder.path()));
    }
};

// Formats each character as character, space, meaning, slash and pinyin, so an empty meaning shows
// as a blank before the slash.
std::vector<std::string> rows(const std::vector<ChineseCharacter>& characters) {
    std::vector<std::string> rows;
    for (const ChineseCharacter& c : characters)
        rows.push_back((c.character + u' ' + c.meaning + u'/' + c.pinyin).toStdString());
    return rows;
}

TEST(RankedChineseCharacters, RanksSimplifiedCharactersBySummedCountsThenTableNumber) {
    // 了 sums 110 and passes 一 (100) though no reading of it counts as much; 七 and 三 tie and go
    // by their table number; 這 has no kTGH; 也 has no counts, so kMandarin reads it; 二 has no
    // kHanyuPinlu at all and follows the counted ones by its table number.
    // 了 reads le, its most frequent reading, whatever kMandarin says; 嗯's tie goes to the first.
    EXPECT_EQ(
        rows(Database().ranked()),
        (std::vector<std::string>{"了 to finish/le5", "一 one/yi1", "七 seven/qi1", "三 three/san1",
                                  "嗯 interjection/n2", "铝 /lv3", "二 two/er4", "也 also/ye3"}));
}

// One damage case. name labels the generated test, damage edits the database folder before it is
// read, and file and reason are what the error message must carry.
struct Fault {
    const char* name;
    std::function<void(const TempFolder&)> damage;
    const char* file;
    const char* reason;
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

class UnreadableDatabaseTest : public testing::TestWithParam<Fault> {};

TEST_P(UnreadableDatabaseTest, ThrowsAMessageNamingTheFile) {
    Database database;
    GetParam().damage(database.folder);
    // The message must start with the prefix, the failing file's full path and the reason, and
    // must mention unicode-data somewhere after that.
    try {
        database.ranked();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find("Cannot read the Unihan database: " + database.folder.path() + "/" +
                               GetParam().file + ": " + GetParam().reason),
                  0u)
            << message;
        EXPECT_NE(message.find("unicode-data"), std::string::npos) << message;
    }
}

const std::string kReadingsFile = "Unihan_Readings.txt.bz2";
const std::string kOtherMappingsFile = "Unihan_OtherMappings.txt.bz2";

INSTANTIATE_TEST_SUITE_P(
    Faults, UnreadableDatabaseTest,
    testing::Values(
        Fault{"ReadingsMissing",
              [](const TempFolder& f) { std::filesystem::remove(f / kReadingsFile); },
              "Unihan_Readings.txt.bz2", "No such file or directory"},
        Fault{"OtherMappingsMissing",
              [](const TempFolder& f) { std::filesystem::remove(f / kOtherMappingsFile); },
              "Unihan_OtherMappings.txt.bz2", "No such file or directory"},
        Fault{"ADirectory",
              [](const TempFolder& f) {
                  std::filesystem::remove(f / kReadingsFile);
                  std::filesystem::create_directory(f / kReadingsFile);
              },
              "Unihan_Readings.txt.bz2", "Is a directory"},
        Fault{"Empty", [](const TempFolder& f) { f.write(kReadingsFile, ""); },
              "Unihan_Readings.txt.bz2", "the file is empty"},
        Fault{"NotCompressed", [](const TempFolder& f) { f.write(kReadingsFile, kReadings); },
              "Unihan_Readings.txt.bz2", "the file is not bzip2-compressed"},
        Fault{"Damaged",
              [](const TempFolder& f) {
                  std::string bytes = bzip2(kReadings);
                  // XOR with 0x55 changes one byte in the middle and leaves the start of the file
                  // as it was. The fault must therefore be reported as damaged data rather than as
                  // a file that is not bzip2.
                  bytes[bytes.size() / 2] ^= 0x55;
                  f.write(kReadingsFile, bytes);
              },
              "Unihan_Readings.txt.bz2", "the bzip2 data is damaged"},
        Fault{"CutShort",
              [](const TempFolder& f) {
                  const std::string bytes = bzip2(kReadings);
                  // Dropping the last 4 bytes loses the end of the stream, which must be reported
                  // as cut short rather than as damaged.
                  f.write(kReadingsFile, bytes.substr(0, bytes.size() - 4));
              },
              "Unihan_Readings.txt.bz2", "the file is cut short"},
        Fault{"GarbageAfterTheData",
              [](const TempFolder& f) {
                  // Bytes after a complete stream that do not form another stream must be reported
                  // as damaged, not skipped.
                  f.write(kOtherMappingsFile, bzip2(kOtherMappingsFirstStream) + "garbage");
              },
              "Unihan_OtherMappings.txt.bz2", "the bzip2 data is damaged"},
        // Expands to one line of a few megabytes: bounded, not read into memory whole.
        Fault{"OneEndlessLine",
              [](const TempFolder& f) {
                  // 4 << 20 is 4,194,304 'a' characters on one line with no newline, far past the
                  // 65536-byte limit named in the message.
                  f.write(kReadingsFile,
                          bzip2("U+4E00\tkDefinition\t" + std::string(4 << 20, 'a')));
              },
              "Unihan_Readings.txt.bz2",
              "a line is longer than 65536 bytes, which no line of the database is: the file is "
              "damaged"},
        Fault{"NoHanyuPinlu",
              [](const TempFolder& f) {
                  // This file decompresses fine but lacks the field that ranking needs, and it
                  // must still be refused by name.
                  f.write(kReadingsFile, bzip2("U+4E00\tkDefinition\tone\n"));
              },
              "Unihan_Readings.txt.bz2", "the file has no kHanyuPinlu entries"},
        Fault{"NoTGH",
              [](const TempFolder& f) {
                  // Likewise, this mapping file lacks any kTGH entry, so it must be refused by
                  // name.
                  f.write(kOtherMappingsFile, bzip2("U+4E00\tkBigFive\tA440\n"));
              },
              "Unihan_OtherMappings.txt.bz2", "the file has no kTGH entries"}),
    [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

TEST(RankedChineseCharacters, AMissingFolderIsNamed) {
    EXPECT_THROW(
        {
            try {
                // The inner catch checks the exact message for a folder that does not exist,
                // including the closing hint about the package. It then rethrows so that
                // EXPECT_THROW still sees a runtime_error.
                rankedChineseCharacters(QStringLiteral("/no/such/unihan"));
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Cannot read the Unihan database: "
                                           "/no/such/unihan/Unihan_Readings.txt.bz2: No such file "
                                           "or directory. Debian's unicode-data package installs "
                                           "it.");
                throw;
            }
        },
        std::runtime_error);
}

// Debian 12's unicode-data (Unicode 15.0), as installed by tools/setup-debian.sh.
class DebianUnihanTest : public testing::Test {
protected:
    // Reading the system database is slow, so it is ranked once per suite from the default folder
    // and shared by the tests below.
    static void SetUpTestSuite() { FCharacters = new auto(rankedChineseCharacters()); }
    static void TearDownTestSuite() { delete FCharacters; }
    static const std::vector<ChineseCharacter>* FCharacters;
};
const std::vector<ChineseCharacter>* DebianUnihanTest::FCharacters = nullptr;

TEST_F(DebianUnihanTest, TheMostFrequentCharactersComeFirst) {
    const std::vector<ChineseCharacter>& characters = *FCharacters;
    ASSERT_GE(characters.size(), 4u);
    const std::vector<std::string> all = rows(characters);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
              (std::vector<std::string>{"的 possessive/de5", "一 one/yi1", "了 to finish/le5",
                                        "是 indeed/shi4"}));
    // Every kTGH character: no line is lost between pieces of decompression.
    EXPECT_EQ(characters.size(), 8105u);
}

TEST_F(DebianUnihanTest, EveryAnswerCanBeAPictureName) {
    // Each pinyin must be lowercase letters ending in a tone digit from 1 to 5. Each meaning must
    // avoid slash, dot, equals sign, CR, LF and NUL, and must fit in 255 UTF-8 bytes, the limits a
    // picture name must keep.
    const QRegularExpression pinyin(QStringLiteral("^[a-z]+[1-5]$"));
    QString withoutMeaning; // among the 3,500 common characters that the table lists first
    for (std::size_t rank = 0; rank < FCharacters->size(); ++rank) {
        const ChineseCharacter& c = (*FCharacters)[rank];
        EXPECT_TRUE(pinyin.match(c.pinyin).hasMatch()) << c.character.toStdString();
        EXPECT_FALSE(c.meaning.contains(QRegularExpression(QStringLiteral("[/.=\\r\\n\\0]"))))
            << c.meaning.toStdString();
        EXPECT_LE(c.meaning.toUtf8().size(), 255);
        // Only characters within the first 3500 ranks are collected when their meaning is empty,
        // so empty meanings at later ranks pass.
        if (c.meaning.isEmpty() && rank < 3500)
            withoutMeaning += c.character;
    }
    EXPECT_EQ(withoutMeaning.toStdString(), "铝"); // the database gives it no kDefinition
}

} // namespace
