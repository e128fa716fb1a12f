#include "CaseFold.h"

#include "PictureRules.h"

#include <algorithm>
#include <QString>
#include <QStringDecoder>

namespace quorvals {
namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::uint64_t wordsOr(std::string_view text) {
    std::uint64_t all = 0;
    for (std::size_t i = 0; i < text.size(); i += 8)
        all |= wordFrom(text, i);
    return all;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiFold(std::string_view text) {
    std::string key(text);
    std::transform(key.begin(), key.end(), key.begin(), asciiLower);
    return key;
}

} // namespace

std::string caseFoldKey(std::string_view name) {
    if (isAscii(name))
        return asciiFold(name);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(name.data(), qsizetype(name.size())));
    if (decoder.hasError()) {
        // Read as Windows-1252, as the name shows, so that Ä meets ä as on Windows. The mark,
        // a byte UTF-8 never holds, keeps such names apart from UTF-8 ones of the same text.
        return '\xff' + textOfName(name).toCaseFolded().toStdString();
    }
    return text.toCaseFolded().toStdString();
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) // the folder and the file mostly spell a name alike
        return true;
    // Word by word while both are ASCII, which almost every picture name is.
    if (a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); i += 8) {
            const std::uint64_t x = wordFrom(a, i), y = wordFrom(b, i);
            if ((x | y) & kNonAsciiBits)
                return caseFoldKey(a) == caseFoldKey(b);
            if (foldAsciiWord(x) != foldAsciiWord(y))
                return false;
        }
        return true;
    }
    // ASCII names of different lengths never meet; others may (a sign that folds to a letter).
    return ((wordsOr(a) | wordsOr(b)) & kNonAsciiBits) && caseFoldKey(a) == caseFoldKey(b);
}

} // namespace quorvals
