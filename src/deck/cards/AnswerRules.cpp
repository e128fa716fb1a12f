/*
 * Decides whether an answer can name a picture file and still be typed back exactly in the quiz,
 * and tidies answers and the texts quoted in messages. answerRefusal runs its checks in order, the
 * most basic first, and returns the first reason it finds. answerCharacterProblem and answerAsMade
 * take a fast path for printable ASCII and decode UTF-8 through Qt only otherwise. pictureName and
 * pictureNumberOf are the naming rule and the reading of its leading number.
 */
#include "cards/AnswerRules.h"

#include "PictureRules.h"
#include "scores/ScoreFile.h"

#include <algorithm>
#include <cstdio>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

namespace quorvals {
namespace {

// The longest picture name allowed, in bytes, counting the number, the answer and ".bmp".
constexpr std::size_t kMaxNameBytes = 255;

// Printable ASCII alone, as most answers are: nothing in it is a control, invisible or a
// space other than the plain one, so it is taken as it is without decoding it.
bool isPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

} // namespace

std::string pictureName(long long number, std::string_view answer) {
    // For number 7 and answer "cat" this gives "7.cat.bmp".
    return std::to_string(number) + "." + std::string(answer) + ".bmp";
}

std::optional<std::string> answerRefusal(std::string_view answer, long long number) {
    if (answer.empty())
        return "the answer is empty";
    if (answer.find('/') != std::string_view::npos)
        return "the answer holds \"/\", which no file name can";
    if (answer.find('\0') != std::string_view::npos)
        return "the answer holds a NUL byte, which no file name can";
    // Any answer refused here that holds no CR or LF is reported as holding "=".
    if (!canHaveScoreLine(answer))
        return answer.find_first_of("\r\n") != std::string_view::npos
                   ? "the answer holds a line break; scores.txt could not keep its score"
                   : "the answer holds \"=\"; scores.txt could not keep its score";
    if (const auto problem = answerCharacterProblem(answer))
        return *problem;
    // The answer read back from the name it would get must be the answer again, or the refusal
    // reports a ".".
    const std::string name = pictureName(number, answer);
    if (answerTextOf(name) != answer)
        return "the answer holds \".\"; the quiz would ask only for the text before it";
    // This is checked on the whole name. For number 12 and a 250-byte answer, 3 + 250 + 4 = 257
    // bytes, which is over 255.
    if (name.size() > kMaxNameBytes)
        return "the picture name would be " + std::to_string(name.size()) + " bytes, longer than " +
               std::to_string(kMaxNameBytes);
    return std::nullopt;
}

namespace {

std::string codePointName(char32_t c) {
    char name[16];
    // At least four hex digits, as in U+00AD or U+200B.
    std::snprintf(name, sizeof name, "U+%04X", unsigned(c));
    return name;
}

// The text of UTF-8 bytes, a byte order mark in front kept as the character it is.
QString textOfUtf8(const QByteArray& bytes) {
    // Stateless, so each call decodes on its own. ConvertInitialBom keeps a leading U+FEFF as a
    // character, so isInvisible can report it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

bool isInvisible(char32_t c) {
    // Format characters and separators that show nothing; the zero-width joiner and non-joiner
    // are left alone, as some scripts and emoji need them.
    return c == 0xAD || c == 0x34F || c == 0x61C || c == 0x180E || c == 0x200B || c == 0x200E ||
           c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

} // namespace

std::optional<std::string> answerCharacterProblem(std::string_view answer) {
    if (isPrintableAscii(answer))
        return std::nullopt;
    const QByteArray bytes(answer.data(), qsizetype(answer.size()));
    // Invalid UTF-8 is not judged here.
    if (!bytes.isValidUtf8())
        return std::nullopt;
    // Decoded to code points, so characters beyond the BMP are checked whole rather than as
    // surrogate halves.
    for (const char32_t c : textOfUtf8(bytes).toUcs4()) {
        // C0 controls, DEL, and the C1 controls.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            return "the answer holds the control character " + codePointName(c) +
                   ", which no one can type";
        if (isInvisible(c))
            return "the answer holds the invisible character " + codePointName(c) +
                   ", which no one can see or type";
        // Only the plain space matches what is typed, so others such as U+00A0 or U+3000 are
        // reported.
        if (c != ' ' && QChar::category(c) == QChar::Separator_Space)
            return "the answer holds the space " + codePointName(c) +
                   ", which a typed plain space does not match";
    }
    return std::nullopt;
}

std::string answerAsMade(std::string_view answer) {
    // For "  cat  " this gives "cat", and an answer of spaces alone gives an empty string.
    if (isPrintableAscii(answer)) {
        // Its only blank is the plain space, all that trimming takes off.
        const std::size_t first = answer.find_first_not_of(' ');
        return first == std::string_view::npos
                   ? std::string()
                   : std::string(answer.substr(first, answer.find_last_not_of(' ') - first + 1));
    }
    const QByteArray bytes(answer.data(), qsizetype(answer.size()));
    // Bytes that are not UTF-8 come back unchanged.
    if (!bytes.isValidUtf8())
        return std::string(answer);
    QString text = textOfUtf8(bytes);
    // Each Unicode space becomes a plain one before trimming, so inner no-break spaces turn into
    // ordinary ones.
    for (QChar& c : text)
        if (c.category() == QChar::Separator_Space)
            c = ' ';
    return text.trimmed().toStdString();
}

std::string quotedForMessage(std::string_view text) {
    constexpr qsizetype kLongest = 60;
    // At most the first 1000 bytes are decoded, since only about 60 characters are ever shown.
    QString line =
        QString::fromUtf8(text.data(), qsizetype(std::min<std::size_t>(text.size(), 1000)));
    line.replace('\n', ' ').replace('\r', ' ');
    // Control characters are shown, never sent to the terminal.
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(char16_t(c.unicode() == 0x7F ? 0x2421 : 0x2400 + c.unicode()));
    // Past 60 characters, or when bytes were dropped, the line is cut to 59 characters and an
    // ellipsis.
    if (text.size() > 1000 || line.size() > kLongest)
        line = line.left(kLongest - 1) + QChar(0x2026);
    return "\"" + line.toStdString() + "\"";
}

long long pictureNumberOf(std::string_view name) {
    // The digits before the first "." are taken, or the whole name when it has no ".". So "42" and
    // "42.cat.bmp" both give 42.
    const std::string_view digits = name.substr(0, name.find('.'));
    // With 18 digits at most the number fits a long long, so stoll cannot overflow. Names such as
    // "abc.bmp" or ".bmp" give -1.
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    return std::stoll(std::string(digits));
}

} // namespace quorvals
