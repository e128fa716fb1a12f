/*
 * Builds a frequency-ranked list of Chinese characters, each with a meaning, a pinyin reading with
 * tone number and a Cantonese reading, from the bzip2 Unihan files of one folder.
 * rankedChineseCharacters reads two files, or four for the traditional script, on parallel threads
 * into a Database. ranked then orders every character that has a kTGH number and turns each into a
 * ChineseCharacter, preferring the learner-meaning table where it has an entry. In the traditional
 * script each character is shown in its traditional form, and a form reached from several
 * simplified characters appears only once.
 */
#include "ChineseCharacters.h"

#include "Bzip2Lines.h"
#include "LearnerMeanings.h"
#include "UnihanText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <functional>
#include <QList>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace quorvals {
namespace {

// Where Unicode 15.0 keeps the fields read here.
constexpr const char* kReadingsFile = "Unihan_Readings.txt.bz2";           // the rest
constexpr const char* kOtherMappingsFile = "Unihan_OtherMappings.txt.bz2"; // kTGH
constexpr const char* kVariantsFile = "Unihan_Variants.txt.bz2";           // kTraditionalVariant
constexpr const char* kDictionaryLikeFile = "Unihan_DictionaryLikeData.txt.bz2"; // kFrequency

// The views point into the line forEachBzip2Line hands over, which lives only during the callback,
// so the readers copy what they keep.
struct UnihanLine {
    char32_t codePoint;
    std::string_view field;
    std::string_view value;
};

// "U+7684<TAB>kDefinition<TAB>possessive, adjectival suffix"; false for comments and blank or
// malformed lines.
bool parseLine(std::string_view line, UnihanLine& parsed) {
    if (line.size() < 3 || line[0] != 'U' || line[1] != '+')
        return false;
    const std::size_t fieldStart = line.find('\t');
    if (fieldStart == std::string_view::npos)
        return false;
    const std::size_t valueStart = line.find('\t', fieldStart + 1);
    if (valueStart == std::string_view::npos)
        return false;
    std::uint32_t codePoint = 0;
    const char* const digitsEnd = line.data() + fieldStart;
    // "U+7684<TAB>kDefinition<TAB>…" gives 0x7684; the hex digits must fill exactly the span up to
    // the first tab, and the value takes the rest of the line, including any further tabs.
    const auto [end, error] = std::from_chars(line.data() + 2, digitsEnd, codePoint, 16);
    if (error != std::errc() || end != digitsEnd || codePoint > 0x10FFFF)
        return false;
    parsed.codePoint = codePoint;
    parsed.field = line.substr(fieldStart + 1, valueStart - fieldStart - 1);
    parsed.value = line.substr(valueStart + 1);
    return true;
}

struct Readings {
    std::string definition;
    std::string hanyuPinlu;
    std::string mandarin;
    std::string cantonese;
};

// mostFrequentReading views into the hanyuPinlu string it was computed from, so that string must
// outlive it.
struct Frequency {
    std::uint64_t total = 0;
    std::string_view mostFrequentReading;
};

// "de(75596) dì(157) dí(84)": the counts summed, and the reading with the highest count (the
// first of those tied).
Frequency frequencyOf(std::string_view hanyuPinlu) {
    Frequency frequency;
    std::uint64_t highest = 0;
    while (!hanyuPinlu.empty()) {
        const std::size_t space = hanyuPinlu.find(' ');
        const std::string_view entry = hanyuPinlu.substr(0, space);
        hanyuPinlu.remove_prefix(space == std::string_view::npos ? hanyuPinlu.size() : space + 1);
        // An entry without "(", starting with "(", or not ending in ")" is skipped, as is one
        // whose count does not parse.
        const std::size_t open = entry.find('(');
        if (open == 0 || open == std::string_view::npos || entry.back() != ')')
            continue;
        std::uint64_t count = 0;
        const char* const digitsEnd = entry.data() + entry.size() - 1;
        const auto [end, error] = std::from_chars(entry.data() + open + 1, digitsEnd, count);
        if (error != std::errc() || end != digitsEnd)
            continue;
        // For "de(75596) dì(157) dí(84)" the total becomes 75837 and the reading "de"; an "r"
        // entry adds to the total but never becomes the reading.
        frequency.total += count;
        // The erhua suffix, as in 那儿, is not what 儿 reads as a character.
        if (entry.substr(0, open) == "r")
            continue;
        // The strict comparison keeps the first of tied readings, and the empty check lets the
        // first valid entry win even with a count of 0.
        if (frequency.mostFrequentReading.empty() || count > highest) {
            highest = count;
            frequency.mostFrequentReading = entry.substr(0, open);
        }
    }
    return frequency;
}

// A file of the folder, by the folder's bytes as given: its name need not be UTF-8.
std::string pathOf(const std::string& folder, const char* file) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!path.empty() && path != "/")
        path += '/';
    return path + file;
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
        // from_chars leaves the number unchanged when it fails, so a value without a number after
        // the colon keeps UINT32_MAX. That character then sorts after the numbered ones of equal
        // count and class.
        std::uint32_t number = UINT32_MAX;
        if (const std::size_t colon = parsed.value.find(':'); colon != std::string_view::npos)
            std::from_chars(parsed.value.data() + colon + 1,
                            parsed.value.data() + parsed.value.size(), number);
        simplified.emplace(parsed.codePoint, number);
    });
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
            // operator[] creates the entry the first time a code point appears, and a later line
            // for the same field overwrites it.
            readings[parsed.codePoint].definition = parsed.value;
        } else if (parsed.field == "kMandarin") {
            readings[parsed.codePoint].mandarin = parsed.value;
        } else if (parsed.field == "kCantonese") {
            readings[parsed.codePoint].cantonese = parsed.value;
        } else if (parsed.field == "kHanyuPinlu") {
            readings[parsed.codePoint].hanyuPinlu = parsed.value;
            anyHanyuPinlu = true;
        }
    });
    // Only kHanyuPinlu must be present; any character may lack any of the four fields.
    if (!anyHanyuPinlu)
        throw std::runtime_error(path + ": the file has no kHanyuPinlu entries");
    return readings;
}

// Each character's traditional forms, for the characters that have any.
std::unordered_map<char32_t, std::vector<char32_t>> traditionalVariants(const std::string& path) {
    std::unordered_map<char32_t, std::vector<char32_t>> variants;
    variants.reserve(8 * 1024);
    forEachBzip2Line(path, [&](std::string_view line) {
        UnihanLine parsed;
        if (!parseLine(line, parsed) || parsed.field != "kTraditionalVariant")
            return;
        // The entry is created before parsing, so a line whose forms all fail leaves an empty
        // list, which traditionalOf treats like no entry.
        std::vector<char32_t>& forms = variants[parsed.codePoint];
        std::string_view value = parsed.value;
        while (!value.empty()) {
            const std::size_t space = value.find(' ');
            const std::string_view entry = value.substr(0, space);
            value.remove_prefix(space == std::string_view::npos ? value.size() : space + 1);
            std::uint32_t codePoint = 0;
            if (entry.size() > 2 && entry.substr(0, 2) == "U+" &&
                std::from_chars(entry.data() + 2, entry.data() + entry.size(), codePoint, 16).ec ==
                    std::errc() &&
                codePoint <= 0x10FFFF)
                forms.push_back(codePoint);
        }
    });
    if (variants.empty())
        throw std::runtime_error(path + ": the file has no kTraditionalVariant entries");
    return variants;
}

// kFrequency: 1 for the most frequent characters to 5 for the least.
std::unordered_map<char32_t, int> frequencyClasses(const std::string& path) {
    std::unordered_map<char32_t, int> classes;
    classes.reserve(8 * 1024);
    forEachBzip2Line(path, [&](std::string_view line) {
        UnihanLine parsed;
        // Only a single digit from 1 to 5 counts; any other value is ignored.
        if (parseLine(line, parsed) && parsed.field == "kFrequency" && parsed.value.size() == 1 &&
            parsed.value[0] >= '1' && parsed.value[0] <= '5')
            classes.emplace(parsed.codePoint, parsed.value[0] - '0');
    });
    if (classes.empty())
        throw std::runtime_error(path + ": the file has no kFrequency entries");
    return classes;
}

QString textOf(char32_t codePoint) {
    const char32_t ucs4[] = {codePoint};
    return QString::fromUcs4(ucs4, 1);
}

std::string_view firstWord(const std::string& text) {
    return std::string_view(text).substr(0, text.find(' '));
}

struct Database {
    std::unordered_map<char32_t, Readings> readings;
    std::unordered_map<char32_t, std::uint32_t> simplified;
    // Only for traditional characters:
    std::unordered_map<char32_t, std::vector<char32_t>> variants;
    std::unordered_map<char32_t, int> frequencyClasses;

    // A missing character gets a shared empty Readings, so callers need no absence check; the
    // static lives for the whole program, so the reference stays valid.
    const Readings& readingsOf(char32_t codePoint) const {
        static const Readings kNone;
        const auto found = readings.find(codePoint);
        return found == readings.end() ? kNone : found->second;
    }
};

// The traditional form of a simplified character.
char32_t traditionalOf(const Database& database, char32_t codePoint, const LearnerMeaning* chosen) {
    // The order of preference is the learner table's traditional form (its first code point), then
    // the first listed variant that differs from the character, then the character itself.
    if (chosen && !chosen->traditional.isEmpty())
        return chosen->traditional.toUcs4().front();
    const auto found = database.variants.find(codePoint);
    if (found == database.variants.end())
        return codePoint;
    for (const char32_t form : found->second)
        if (form != codePoint)
            return form;
    return codePoint;
}

std::vector<ChineseCharacter> ranked(const Database& database, ChineseScript script) {
    const bool traditional = script == ChineseScript::Traditional;
    const auto& table = learnerMeanings();
    // One candidate per kTGH character; `chosen` and `reading` point into the learner table and
    // the database, which outlive the sort.
    struct Ranked {
        std::uint64_t total;
        int frequencyClass; // of the traditional form, only where no count covers the character
        std::uint32_t tableNumber;
        char32_t codePoint;
        char32_t shown;
        const LearnerMeaning* chosen;
        std::string_view reading;
    };
    std::vector<Ranked> ranks;
    ranks.reserve(database.simplified.size());
    for (const auto& [codePoint, tableNumber] : database.simplified) {
        const Readings& entry = database.readingsOf(codePoint);
        const Frequency frequency = frequencyOf(entry.hanyuPinlu);
        std::string_view reading = frequency.mostFrequentReading;
        if (reading.empty()) // kMandarin lists the customary reading first
            reading = firstWord(entry.mandarin);
        const auto found = table.find(codePoint);
        const LearnerMeaning* chosen = found == table.end() ? nullptr : &found->second;
        const char32_t shown = traditional ? traditionalOf(database, codePoint, chosen) : codePoint;
        int frequencyClass = 0;
        // The class is looked up, by the shown form, only for traditional characters with no pinlu
        // count. A missing class becomes 6, after the rarest class 5.
        if (traditional && frequency.total == 0) {
            const auto foundClass = database.frequencyClasses.find(shown);
            frequencyClass = foundClass == database.frequencyClasses.end() ? 6 : foundClass->second;
        }
        ranks.push_back(
            {frequency.total, frequencyClass, tableNumber, codePoint, shown, chosen, reading});
    }
    // Sorts by higher pinlu count, then lower frequency class, then lower table number, then lower
    // code point. The last key makes the order total, so the result does not depend on the hash
    // map's iteration order.
    std::sort(ranks.begin(), ranks.end(), [](const Ranked& a, const Ranked& b) {
        if (a.total != b.total)
            return a.total > b.total;
        if (a.frequencyClass != b.frequencyClass)
            return a.frequencyClass < b.frequencyClass;
        return a.tableNumber != b.tableNumber ? a.tableNumber < b.tableNumber
                                              : a.codePoint < b.codePoint;
    });
    std::vector<ChineseCharacter> characters;
    characters.reserve(ranks.size());
    std::unordered_set<char32_t> shownAlready;
    for (const Ranked& rank : ranks) {
        // insert fails for a traditional form already shown, so only its highest-ranked simplified
        // source is kept.
        if (traditional && !shownAlready.insert(rank.shown).second)
            continue;
        // The definition and Cantonese reading come from the shown form first and fall back to the
        // simplified character's when the shown form has none.
        const Readings& own = database.readingsOf(rank.shown);
        const Readings& simplified = database.readingsOf(rank.codePoint);
        QString meaning;
        if (rank.chosen)
            meaning = rank.chosen->answer;
        else
            meaning = firstMeaning(
                QString::fromUtf8(own.definition.empty() ? simplified.definition : own.definition));
        std::string_view cantonese = firstWord(own.cantonese);
        if (cantonese.empty())
            cantonese = firstWord(simplified.cantonese);
        // The learner table's jyutping overrides Unihan's Cantonese reading; chosenReading is a
        // named local so the view into it stays valid until the QString is built.
        const QByteArray chosenReading =
            rank.chosen ? rank.chosen->jyutping.toLatin1() : QByteArray();
        if (!chosenReading.isEmpty())
            cantonese =
                std::string_view(chosenReading.constData(), std::size_t(chosenReading.size()));
        characters.push_back(ChineseCharacter{
            textOf(rank.shown), meaning,
            rank.reading.empty() ? QString()
                                 : pinyinWithToneNumber(QString::fromUtf8(
                                       rank.reading.data(), qsizetype(rank.reading.size()))),
            QString::fromUtf8(cantonese.data(), qsizetype(cantonese.size()))});
    }
    return characters;
}

// Runs the readers side by side, as decompression is nearly all of the time; the first error
// is thrown once all have ended.
void readSideBySide(const std::vector<std::function<void()>>& readers) {
    // There is one slot per reader, and each thread writes only its own slot, so no locking is
    // needed.
    std::vector<std::exception_ptr> errors(readers.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < readers.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                readers[i]();
            } catch (...) {
                errors[i] = std::current_exception();
            }
        });
    try {
        // The first reader runs on the calling thread, so `readers` must not be empty; each of the
        // others gets its own thread.
        readers[0]();
    } catch (...) {
        errors[0] = std::current_exception();
    }
    // Every thread is joined before any error is rethrown, because the threads use `readers` and
    // `errors` by reference. The error rethrown is the one with the lowest index, not the
    // earliest.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

} // namespace

std::vector<ChineseCharacter> rankedChineseCharacters(const std::string& unihanFolder,
                                                      ChineseScript script) {
    try {
        Database database;
        // Each reader assigns a different member of `database`, so the threads never write the
        // same object.
        std::vector<std::function<void()>> readers = {
            [&] { database.readings = readingsOf(pathOf(unihanFolder, kReadingsFile)); },
            [&] {
                database.simplified =
                    simplifiedCharacters(pathOf(unihanFolder, kOtherMappingsFile));
            },
        };
        if (script == ChineseScript::Traditional) {
            readers.push_back([&] {
                database.variants = traditionalVariants(pathOf(unihanFolder, kVariantsFile));
            });
            readers.push_back([&] {
                database.frequencyClasses =
                    frequencyClasses(pathOf(unihanFolder, kDictionaryLikeFile));
            });
        }
        readSideBySide(readers);
        return ranked(database, script);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("Cannot read the Unihan database: ") + error.what() +
                                 ". Debian's unicode-data package installs it.");
    }
}

} // namespace quorvals
