/*
 * Tests how Chinese characters are ranked from the bzip2-compressed Unihan files, first on a small
 * fixture database and then on Debian's installed copy. Database writes four files into a
 * temporary folder: Readings, OtherMappings (as two concatenated bzip2 streams), Variants and
 * DictionaryLikeData. ranked() passes that folder and a script to rankedChineseCharacters. rows
 * flattens each result into "character meaning/pinyin/jyutping" so whole rankings compare as
 * string lists. The parameterised fault cases each damage one file of a fresh Database and check
 * the start of the thrown message. The DebianUnihanTest cases read the FSimplified and
 * FTraditional rankings from the fixture of that name.
 */
#include "ChineseCharacters.h"

#include "DebianUnihan.h"
#include "TempFolder.h"

#include <bzlib.h>
#include <functional>
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <stdexcept>

using namespace quorvals;
using quorvals::test::TempFolder;

namespace {

// Compresses text in memory into one bzip2 stream, using block size 1, quiet output and the
// default work factor. The buffer leaves room beyond the input size for data that does not shrink,
// and is then cut down to the size the call reports.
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

// Lines are tab-separated: code point, field, value, with comment lines starting with #. 七's lines
// end in CRLF, so the reader must drop the \r for "seven" and qi1 to come out clean. 儿's
// kCantonese line comes after 兒's kDefinition, so the fields of one character are not grouped
// together. kHanyuPinlu counts are in parentheses, and a reading without a count adds nothing.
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
                              "U+4E86\tkCantonese\tliu5 liu6\n"
                              "U+513F\tkDefinition\tson, child\n"
                              "U+513F\tkHanyuPinlu\tr(12) ér(8)\n"
                              "U+5152\tkDefinition\tchild\n"
                              "U+513F\tkCantonese\tji4\n"
                              "U+7740\tkHanyuPinlu\tzhe(40)\n"
                              "U+7740\tkCantonese\tzoek6\n"
                              "U+8457\tkHanyuPinlu\tzhù(20)\n"
                              "U+8457\tkCantonese\tzyu3\n"
                              "U+8FD9\tkHanyuPinlu\tzhè(90)\n"
                              "U+4E8C\tkDefinition\ttwo\n"
                              "U+4E8C\tkMandarin\tèr\n"
                              "U+55EF\tkDefinition\tinterjection\n"
                              "U+55EF\tkHanyuPinlu\tń(5) ň(5)\n"
                              "U+9019\tkDefinition\tthis\n"
                              "U+9019\tkHanyuPinlu\tzhè(200)\n"
                              "U+9019\tkCantonese\tze2 ze3\n"
                              "U+94DD\tkHanyuPinlu\tlǚ(3)\n";

// Written as two streams one after the other, as parallel compressors write them.
const std::string kOtherMappingsFirstStream = "# Unihan_OtherMappings.txt\n"
                                              "U+4E00\tkTGH\t2013:1\n"
                                              "U+4E03\tkTGH\t2013:3\n"
                                              "U+4E09\tkTGH\t2013:4\n"
                                              "U+4E5F\tkTGH\t2013:30\n";
// Begins a second bzip2 stream. 這 appears here only with kBigFive, which gives it no kTGH table
// number.
const std::string kOtherMappingsSecondStream = "U+4E86\tkTGH\t2013:7\n"
                                               "U+513F\tkTGH\t2013:10\n"
                                               "U+7740\tkTGH\t2013:1500\n"
                                               "U+8457\tkTGH\t2013:2000\n"
                                               "U+8FD9\tkTGH\t2013:100\n"
                                               "U+4E8C\tkTGH\t2013:2\n"
                                               "U+55EF\tkTGH\t2013:5000\n"
                                               "U+9019\tkBigFive\tB36F\n"
                                               "U+94DD\tkTGH\t2013:3000\n";

// 了 is its own traditional form by the learners' table, though the database offers 瞭 first.
const std::string kVariants = "U+4E86\tkTraditionalVariant\tU+4E86 U+77AD\n"
                              "U+513F\tkTraditionalVariant\tU+5152\n"
                              "U+7740\tkTraditionalVariant\tU+8457\n"
                              "U+8FD9\tkTraditionalVariant\tU+8FD9 U+9019\n";
// kFrequency is given only for 也 (1) and 二 (3). The traditional ranking uses it to order
// characters that have no counts.
const std::string kDictionaryLike = "U+4E5F\tkFrequency\t1\n"
                                    "U+4E8C\tkFrequency\t3\n";

// Each Database owns a fresh TempFolder, so a fault case can damage its files without touching
// other tests.
struct Database {
    TempFolder folder;
    Database() {
        folder.write("Unihan_Readings.txt.bz2", bzip2(kReadings));
        folder.write("Unihan_OtherMappings.txt.bz2",
                     bzip2(kOtherMappingsFirstStream) + bzip2(kOtherMappingsSecondStream));
        folder.write("Unihan_Variants.txt.bz2", bzip2(kVariants));
        folder.write("Unihan_DictionaryLikeData.txt.bz2", bzip2(kDictionaryLike));
    }
    std::vector<ChineseCharacter> ranked(ChineseScript script = ChineseScript::Simplified) const {
        return rankedChineseCharacters(folder.path(), script);
    }
};

// "character meaning/pinyin/jyutping"
std::vector<std::string> rows(const std::vector<ChineseCharacter>& characters) {
    std::vector<std::string> rows;
    for (const ChineseCharacter& c : characters)
        rows.push_back(
            (c.character + u' ' + c.meaning + u'/' + c.pinyin + u'/' + c.jyutping).toStdString());
    return rows;
}

// Pinyin is written with tone digits: yī gives yi1, the unmarked le gives le5, and lǚ gives lv3,
// with ü spelled v. 铝 has no kDefinition, so its meaning is empty.
TEST(RankedChineseCharacters, RanksSimplifiedCharactersBySummedCountsThenTableNumber) {
    // 了 sums 110 and passes 一 (100) though no reading of it counts as much; 七 and 三 tie and go
    // by their table number, as 儿 and 著 do; 這 has no kTGH; 也 has no counts, so kMandarin
    // reads it; 二 has no kHanyuPinlu at all and follows the counted ones by its table number.
    // 了 reads le, its most frequent reading, whatever kMandarin says; 嗯's tie goes to the first;
    // 儿's erhua "r" is counted but is not its reading.
    // Meanings are the learners' table's (了 and 嗯 ask for their pinyin), else kDefinition's.
    // jyutping is kCantonese's first reading.
    EXPECT_EQ(rows(Database().ranked()),
              (std::vector<std::string>{"了 le5/le5/liu5", "一 one/yi1/", "这 this/zhe4/",
                                        "着 zhe5/zhe5/zoek6", "七 seven/qi1/", "三 three/san1/",
                                        "儿 son/er2/ji4", "著 to author/zhu4/zyu3", "嗯 n2/n2/",
                                        "铝 /lv3/", "二 two/er4/", "也 also/ye3/"}));
}

// 一, 七, 三 and 铝 have no kTraditionalVariant line and keep their form. This list has eleven rows
// against twelve in the simplified one, because 著 appears only once.
TEST(RankedChineseCharacters, TraditionalFormsKeepTheRanksOfTheirSimplifiedOnes) {
    // 了 stays 了 by the table; 这 becomes 這, the form that differs; 着 becomes 著, which the
    // simplified 著 reaches again and is not repeated. 這 reads its own kCantonese; 兒 has none
    // and takes 儿's.
    // Without counts, 也 (kFrequency 1) goes before 二 (3) against their table numbers.
    EXPECT_EQ(rows(Database().ranked(ChineseScript::Traditional)),
              (std::vector<std::string>{"了 le5/le5/liu5", "一 one/yi1/", "這 this/zhe4/ze2",
                                        "著 zhe5/zhe5/zyu3", "七 seven/qi1/", "三 three/san1/",
                                        "兒 son/er2/ji4", "嗯 n2/n2/", "铝 /lv3/", "也 also/ye3/",
                                        "二 two/er4/"}));
}

// One way of breaking the database. name becomes the test's name, damage changes a fresh Database
// folder, file and reason must appear in the message, and script is the script the ranking is
// asked for. VariantsMissing and NoFrequency are run with Traditional.
struct Fault {
    const char* name;
    std::function<void(const TempFolder&)> damage;
    const char* file;
    const char* reason;
    ChineseScript script = ChineseScript::Simplified;
};

// Lets gtest print a Fault by its name, so failure output names the case.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

class UnreadableDatabaseTest : public testing::TestWithParam<Fault> {};

// The message must begin with the prefix, the folder, the file and the reason (find returning 0).
// It must also mention the unicode-data package somewhere after that.
TEST_P(UnreadableDatabaseTest, ThrowsAMessageNamingTheFile) {
    Database database;
    GetParam().damage(database.folder);
    try {
        database.ranked(GetParam().script);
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

// The last argument names each instance after its Fault's name, so every name must be unique and
// usable as a gtest identifier.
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
                  // Puts a directory in the place of the readings file, so opening it fails with
                  // "Is a directory" instead of "No such file".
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
                  // Flips bits in the middle byte of an otherwise valid stream.
                  std::string bytes = bzip2(kReadings);
                  bytes[bytes.size() / 2] ^= 0x55;
                  f.write(kReadingsFile, bytes);
              },
              "Unihan_Readings.txt.bz2", "the bzip2 data is damaged"},
        Fault{"CutShort",
              [](const TempFolder& f) {
                  // Drops the last four bytes, so decompression runs out of input before the
                  // stream ends.
                  const std::string bytes = bzip2(kReadings);
                  f.write(kReadingsFile, bytes.substr(0, bytes.size() - 4));
              },
              "Unihan_Readings.txt.bz2", "the file is cut short"},
        Fault{"GarbageAfterTheData",
              [](const TempFolder& f) {
                  // A valid stream followed by bytes that are not another stream is reported as
                  // damage, not ignored.
                  f.write(kOtherMappingsFile, bzip2(kOtherMappingsFirstStream) + "garbage");
              },
              "Unihan_OtherMappings.txt.bz2", "the bzip2 data is damaged"},
        // Expands to one line of a few megabytes: bounded, not read into memory whole.
        Fault{"OneEndlessLine",
              [](const TempFolder& f) {
                  // 4 << 20 is 4,194,304 bytes with no newline, far over the 65536-byte line limit
                  // the message names.
                  f.write(kReadingsFile,
                          bzip2("U+4E00\tkDefinition\t" + std::string(4 << 20, 'a')));
              },
              "Unihan_Readings.txt.bz2",
              "a line is longer than 65536 bytes, which no line of the database is: the file is "
              "damaged"},
        Fault{"NoHanyuPinlu",
              [](const TempFolder& f) {
                  // A well-formed file that lacks the required field is refused by naming the
                  // missing field.
                  f.write(kReadingsFile, bzip2("U+4E00\tkDefinition\tone\n"));
              },
              "Unihan_Readings.txt.bz2", "the file has no kHanyuPinlu entries"},
        Fault{"NoTGH",
              [](const TempFolder& f) {
                  f.write(kOtherMappingsFile, bzip2("U+4E00\tkBigFive\tA440\n"));
              },
              "Unihan_OtherMappings.txt.bz2", "the file has no kTGH entries"},
        Fault{"VariantsMissing",
              [](const TempFolder& f) { std::filesystem::remove(f / "Unihan_Variants.txt.bz2"); },
              "Unihan_Variants.txt.bz2", "No such file or directory", ChineseScript::Traditional},
        Fault{"NoFrequency",
              [](const TempFolder& f) {
                  f.write("Unihan_DictionaryLikeData.txt.bz2", bzip2("U+4E00\tkGradeLevel\t1\n"));
              },
              "Unihan_DictionaryLikeData.txt.bz2", "the file has no kFrequency entries",
              ChineseScript::Traditional}),
    [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

// EXPECT_THROW needs the exception to leave the block, so the inner catch checks the full message
// and then rethrows it. The readings file is the one named, and the message ends with the package
// hint.
TEST(RankedChineseCharacters, AMissingFolderIsNamed) {
    EXPECT_THROW(
        {
            try {
                rankedChineseCharacters("/no/such/unihan");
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

using test::DebianUnihanTest;

// Returns the first count rows. Callers check beforehand that at least that many characters exist.
std::vector<std::string> firstRows(const std::vector<ChineseCharacter>* characters,
                                   std::size_t count) {
    const std::vector<std::string> all = rows(*characters);
    return std::vector<std::string>(all.begin(), all.begin() + std::ptrdiff_t(count));
}

// Needs Debian's Unihan files. The size check comes first so that taking the first 12 rows is in
// range.
TEST_F(DebianUnihanTest, TheMostFrequentCharactersComeFirst) {
    ASSERT_GE(FSimplified->size(), 1000u);
    EXPECT_EQ(
        firstRows(FSimplified, 12),
        (std::vector<std::string>{"的 de5/de5/dik1", "一 one/yi1/jat1", "了 le5/le5/liu5",
                                  "是 to be/shi4/si6", "不 not/bu4/bat1", "我 I/wo3/ngo5",
                                  "在 at/zai4/zoi6", "有 to have/you3/jau5", "人 person/ren2/jan4",
                                  "这 this/zhe4/ze5", "他 he/ta1/taa1", "们 men5/men5/mun4"}));
    // Every kTGH character: no line is lost between pieces of decompression.
    EXPECT_EQ(FSimplified->size(), 8105u);
}

// Simplified 这 and 们 become 這 and 們 while keeping their ranks.
TEST_F(DebianUnihanTest, TraditionalFormsInTheSameOrder) {
    EXPECT_EQ(
        firstRows(FTraditional, 12),
        (std::vector<std::string>{"的 de5/de5/dik1", "一 one/yi1/jat1", "了 le5/le5/liu5",
                                  "是 to be/shi4/si6", "不 not/bu4/bat1", "我 I/wo3/ngo5",
                                  "在 at/zai4/zoi6", "有 to have/you3/jau5", "人 person/ren2/jan4",
                                  "這 this/zhe4/ze5", "他 he/ta1/taa1", "們 men5/men5/mun4"}));
    // Returns a 1-based rank, or -1 when the character is absent, as 后 is once 後 has taken its
    // place.
    const auto rankOf = [&](const char* character) {
        const auto found =
            std::find_if(FTraditional->begin(), FTraditional->end(),
                         [&](const ChineseCharacter& c) { return c.character == character; });
        return found == FTraditional->end() ? -1 : int(found - FTraditional->begin()) + 1;
    };
    // The form of the table's meaning: 後 "after", 面 "surface" (麵 is noodles), 乾 "dry"; one
    // rank earlier than their simplified forms, as 着 (19th) is 著, which is 18th already.
    EXPECT_EQ((std::vector<int>{rankOf("後"), rankOf("面"), rankOf("乾"), rankOf("后")}),
              (std::vector<int>{74, 70, 181, -1}));
}

// Every pinyin must be lowercase letters with a tone digit 1–5. A non-empty jyutping must be
// letters with a tone digit 1–6.
TEST_F(DebianUnihanTest, EveryAnswerCanBeAPictureName) {
    const QRegularExpression pinyin(QStringLiteral("^[a-z]+[1-5]$"));
    const QRegularExpression jyutping(QStringLiteral("^[a-z]+[1-6]$"));
    for (const auto* characters : {FSimplified, FTraditional}) {
        QString withoutMeaning; // among the 3,500 common characters that the table lists first
        for (std::size_t rank = 0; rank < characters->size(); ++rank) {
            const ChineseCharacter& c = (*characters)[rank];
            EXPECT_TRUE(pinyin.match(c.pinyin).hasMatch()) << c.character.toStdString();
            if (!c.jyutping.isEmpty()) {
                EXPECT_TRUE(jyutping.match(c.jyutping).hasMatch()) << c.jyutping.toStdString();
            }
            // A meaning may not hold /, ., =, CR, LF or NUL, and it must stay within 255 UTF-8
            // bytes.
            EXPECT_FALSE(c.meaning.contains(QRegularExpression(QStringLiteral("[/.=\\r\\n\\0]"))))
                << c.meaning.toStdString();
            EXPECT_LE(c.meaning.toUtf8().size(), 255);
            // Collects the characters without a meaning among the first 3500 ranks, which the
            // check below expects to be exactly these three in each script.
            if (c.meaning.isEmpty() && rank < 3500)
                withoutMeaning += c.character;
        }
        // The table leaves out 呐 and 嘛; the database gives 铝 no kDefinition.
        EXPECT_EQ(withoutMeaning.toStdString(), characters == FSimplified ? "呐嘛铝" : "吶嘛鋁");
    }
}

} // namespace
