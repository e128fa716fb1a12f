#include "text/CaseFold.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>

namespace quorvals {
namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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
    if (isAscii(a) && isAscii(b))
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return asciiLower(x) == asciiLower(y);
               });
    return caseFoldKey(a) == caseFoldKey(b);
}

} // namespace quorvals
