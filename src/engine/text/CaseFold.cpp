#include "text/CaseFold.h"

#include <algorithm>
#include <QString>
#include <QStringDecoder>

namespace quorvals {
namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
    if (decoder.hasError())
        return asciiFold(name);
    return text.toCaseFolded().toStdString();
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // One pass while both are ASCII, which almost every picture name is.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if ((x | y) >= 0x80)
            return caseFoldKey(a) == caseFoldKey(b);
        if (asciiLower(char(x)) != asciiLower(char(y)))
            return false;
    }
    // Equal ASCII so far: what is left of the longer name cannot fold to nothing.
    return a.size() == b.size();
}

} // namespace quorvals
