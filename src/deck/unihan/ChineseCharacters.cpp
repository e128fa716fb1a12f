/*
 * Builds a ranked list of simplified Chinese characters from two bzip2-compressed Unihan files. A
 * second thread collects each code point with a kTGH entry and its table number, while the calling
 * thread collects the kDefinition, kMandarin and kHanyuPinlu values. Both finish before ranked
 * joins them. ranked keeps only characters with a kTGH entry, gives each the reading with the
 * highest kHanyuPinlu count or else the first kMandarin reading, and sorts by summed count, then
 * table number, then code point. Every std::runtime_error on the way is rewrapped into one message
 * about the Unihan database.
 */
#include "ChineseCharacters.h"

#include "Bzip2Lines.h"
#include "UnihanText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <QDir>
#include <QFile>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace quorvals {
namespace {

// Where Unicode 15.0 keeps the fields read here.
constexpr const char* kReadingsFile = "Unihan_Readings.txt.bz2";           // the rest
constexpr const char* kOtherMappingsFile = "Unihan_OtherMappings.txt.bz2"; // kTGH

// field and value view into the line handed to parseLine, so they are only good while that line
// is; readingsOf copies values into std::string at once.
struct UnihanLine {
    char32_t codePoint;
    std::string_view field;
    std::string_view value;
};

// "U+7684<TAB>kDefinition<TAB>possessive, adjectival suffix"; false for comments and blank or
// malformed lines.
bool parseLine(std::string_view line, UnihanLine& parsed) {
    // Comment lines begin with '#' and blank lines are too short, so both stop here.
    if (line.size() < 3 || line[0] != 'U' || line[1] != '+')
        return false;
    const std::size_t fieldStart = line.find('\t');
    if (fieldStart == std::string_view::npos)
        return false;
    // The value runs from the second tab to the end of the line, any further tabs included.
    const std::size_t valueStart = line.find('\t', fieldStart + 1);
    if (valueStart == std::string_view::npos)
        return false;
    std::uint32_t codePoint = 0;
    const char* const digitsEnd = line.data() + fieldStart;
    // The hex digits between "U+" and the first tab must all parse: "U+7684" gives 0x7684, while
    // "U+76G4" or a value above 0x10FFFF is rejected.
    const auto [end, error] = std::from_chars(line.data() + 2, digitsEnd, codePoint, 16);
    if (error != std::errc() || end != digitsEnd || codePoint > 0x10FFFF)
        return false;
    parsed.codePoint = codePoint;
    parsed.field = line.substr(fieldStart + 1, valueStart - fieldStart - 1);
    parsed.value = line.substr(valueStart + 1);
    return true;
}

// Raw field values for one code point, each empty when its field is absent.
struct Readings {
    std::string definition;
    std::string hanyuPinlu;
    std::string mandarin;
};

struct Frequency {
    std::uint64_t total = 0;
    // Views into the kHanyuPinlu text passed in, so it is valid only while that string lives.
    std::string_view mostFrequentReading;
};

// "de(75596) dì(157) dí(84)": the counts summed, and the reading with the highest count (the
// first of those tied).
Frequency frequencyOf(std::string_view hanyuPinlu) {
    // On the example above, the total is 75596 + 157 + 84 = 75837 and the reading is "de".
    Frequency frequency;
    std::uint64_t highest = 0;
    while (!hanyuPinlu.empty()) {
        const std::size_t space = hanyuPinlu.find(' ');
        const std::string_view entry = hanyuPinlu.substr(0, space);
        hanyuPinlu.remove_prefix(space == std::string_view::npos ? hanyuPinlu.size() : space + 1);
        const std::size_t open = entry.find('(');
        // An empty entry left by two spaces has no '(' and is skipped before back() is read.
        // Entries with no reading before '(' or no closing ')' are skipped too.
        if (open == 0 || open == std::string_view::npos || entry.back() != ')')
            continue;
        std::uint64_t count = 0;
        const char* const digitsEnd = entry.data() + entry.size() - 1;
        const auto [end, error] = std::from_chars(entry.data() + open + 1, digitsEnd, count);
        // A count that is not wholly digits is skipped and adds nothing to the total.
        if (error != std::errc() || end != digitsEnd)
            continue;
        frequency.total += count;
        // The first valid entry is taken even at count 0. After that only a strictly higher count
        // replaces it, so ties keep the earlier reading.
        if (frequency.mostFrequentReading.empty() || count > highest) {
            highest = count;
            frequency.mostFrequentReading = entry.substr(0, open);
        }
    }
    return frequency;
}

std::string pathOf(const QString& folder, const char* file) {
    // The path is converted to the local file name encoding so that a std::string path can open
    // it.
    return QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(file))).toStdString();
}

// Each simplified character with its number in the table of general standard characters
// ("2013:1234"), which lists the common ones first.
std::unordered_map<char32_t, std::uint32_t> simplifiedCharacters(const std::string& path) {
    std::unordered_map<char32_t, std::uint32_t> simplified;
    simplified.reserve(16 * 1024);
    forEachBzip2Line(path, [&](std::string_view line) {
        UnihanLine parsed;
        if (!parseLine(line, parsed) || parsed.field != "kTGH")
            return;
        // The number stays UINT32_MAX when the value has no colon or no digits after it, because
        // from_chars leaves its output unchanged on failure. Such characters sort after every
        // numbered one with an equal total.
        std::uint32_t number = UINT32_MAX;
        if (const std::size_t colon = parsed.value.find(':'); colon != std::string_view::npos)
            std::from_chars(parsed.value.data() + colon + 1,
                            parsed.value.data() + parsed.value.size(), number);
        // A repeated code point keeps its first number.
        simplified.emplace(parsed.codePoint, number);
    });
    // A file without kTGH entries throws rather than yielding an empty ranking.
    if (simplified.empty())
        throw std::runtime_error(path + ": the file has no kTGH entries");
    return simplified;
}

std::unordered_map<char32_t, Readings> readingsOf(const std::string& path) {
    std::unordered_map<char32_t, Readings> readings;
    readings.reserve(64 * 1024);
    bool anyHanyuPinlu = false;
    forEachBzip2Line(path, [&](std::string_view line) {
        UnihanLine parsed;
        if (!parseLine(line, parsed))
            return;
        if (parsed.field == "kDefinition") {
            // operator[] creates the entry on first sight; a later line for the same field
            // replaces the earlier value.
            readings[parsed.codePoint].definition = parsed.value;
        } else if (parsed.field == "kMandarin") {
            readings[parsed.codePoint].mandarin = parsed.value;
        } else if (parsed.field == "kHanyuPinlu") {
            readings[parsed.codePoint].hanyuPinlu = parsed.value;
            anyHanyuPinlu = true;
        }
    });
    // Throws only when no line at all has kHanyuPinlu; characters lacking it fall back to
    // kMandarin.
    if (!anyHanyuPinlu)
        throw std::runtime_error(path + ": the file has no kHanyuPinlu entries");
    return readings;
}

std::vector<ChineseCharacter>
ranked(const std::unordered_map<char32_t, Readings>& readings,
       const std::unordered_map<char32_t, std::uint32_t>& simplified) {
    struct Ranked {
        std::uint64_t total;
        std::uint32_t tableNumber;
        char32_t codePoint;
        ChineseCharacter character;
    };
    // Used for a character the readings file lacks, which then gets an empty meaning, empty pinyin
    // and a total of 0.
    static const Readings kNone;
    std::vector<Ranked> ranks;
    ranks.reserve(simplified.size());
    for (const auto& [codePoint, tableNumber] : simplified) {
        const auto found = readings.find(codePoint);
        const Readings& entry = found == readings.end() ? kNone : found->second;
        const Frequency frequency = frequencyOf(entry.hanyuPinlu);
        std::string_view reading = frequency.mostFrequentReading;
        if (reading.empty()) // kMandarin lists the customary reading first
            reading = std::string_view(entry.mandarin).substr(0, entry.mandarin.find(' '));
        const char32_t ucs4[] = {codePoint};
        ranks.push_back(
            {frequency.total, tableNumber, codePoint,
             ChineseCharacter{QString::fromUcs4(ucs4, 1),
                              firstMeaning(QString::fromUtf8(entry.definition)),
                              reading.empty() ? QString()
                                              : pinyinWithToneNumber(QString::fromUtf8(
                                                    reading.data(), qsizetype(reading.size())))}});
    }
    // The most counted come first. Equal totals, which include every character without counts, go
    // by table number and then code point. This is a full order, so the unordered maps' iteration
    // order never shows in the result.
    std::sort(ranks.begin(), ranks.end(), [](const Ranked& a, const Ranked& b) {
        if (a.total != b.total)
            return a.total > b.total;
        return a.tableNumber != b.tableNumber ? a.tableNumber < b.tableNumber
                                              : a.codePoint < b.codePoint;
    });
    std::vector<ChineseCharacter> characters;
    characters.reserve(ranks.size());
    // The rank fields are dropped and the characters are moved out in sorted order.
    for (Ranked& rank : ranks)
        characters.push_back(std::move(rank.character));
    return characters;
}

} // namespace

std::vector<ChineseCharacter> rankedChineseCharacters(const QString& unihanFolder) {
    try {
        // The two files decompress side by side; decompression is nearly all of the time.
        std::unordered_map<char32_t, std::uint32_t> simplified;
        std::exception_ptr simplifiedError;
        // The thread writes simplified and simplifiedError by reference; both are read only after
        // join.
        std::thread otherMappings([&] {
            try {
                simplified = simplifiedCharacters(pathOf(unihanFolder, kOtherMappingsFile));
            } catch (...) {
                simplifiedError = std::current_exception();
            }
        });
        std::unordered_map<char32_t, Readings> readings;
        try {
            readings = readingsOf(pathOf(unihanFolder, kReadingsFile));
        } catch (...) {
            // Joined before rethrowing, because a std::thread that is still joinable when
            // destroyed calls std::terminate.
            otherMappings.join();
            throw;
        }
        otherMappings.join();
        // When both files fail, the readings file's error is the one reported.
        if (simplifiedError)
            std::rethrow_exception(simplifiedError);
        return ranked(readings, simplified);
    } catch (const std::runtime_error& error) {
        // Only std::runtime_error is rewrapped; any other exception passes through unchanged.
        throw std::runtime_error(std::string("Cannot read the Unihan database: ") + error.what() +
                                 ". Debian's unicode-data package installs it.");
    }
}

} // namespace quorvals
