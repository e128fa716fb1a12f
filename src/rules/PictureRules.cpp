/*
 * Decides what a picture name's raw bytes read as, and what answer the name asks for. textOfName
 * decodes as UTF-8 and, only when the decoder reports an error, maps each byte on its own through
 * Windows-1252. textOfMessage runs that decoding piece by piece between separators. composedForm
 * adds NFC normalisation on top, and typedAnswerMatches and comparedFormOf compare through it.
 * answerTextOf works on the bytes alone and decodes nothing.
 */
#include "PictureRules.h"

#include <algorithm>
#include <QString>
#include <QStringDecoder>

namespace quorvals {
namespace {

// Windows-1252 where it differs from Latin-1: 0x80 to 0x9F. The five bytes it leaves undefined
// become the control characters of the same number, as Windows makes them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString composedForm(std::string_view bytes) {
    return textOfName(bytes).normalized(QString::NormalizationForm_C);
}

} // namespace

QString textOfName(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!decoder.hasError())
        return text;
    // The fallback gives one UTF-16 unit per byte, so the string is sized to the byte count and
    // filled in place: 0xE9 stays U+00E9, and only 0x80 to 0x9F go through the table.
    QString windows(qsizetype(bytes.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        windows[qsizetype(i)] =
            QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
    }
    return windows;
}

QString textOfMessage(std::string_view bytes) {
    QString text;
    std::size_t from = 0;
    // The test is <= so that an empty input, or one ending in a separator, still decodes a last,
    // empty piece. For "a/b", "a" and "/" are added and from becomes 2; end clamps to 3, "b" is
    // added, and from becomes 4, which ends the loop.
    while (from <= bytes.size()) {
        const std::size_t end = std::min(bytes.find_first_of("/\"", from), bytes.size());
        text += textOfName(bytes.substr(from, end - from));
        if (end < bytes.size())
            text += QLatin1Char(bytes[end]);
        from = end + 1;
    }
    return text;
}

bool typedAnswerMatches(std::string_view typed, std::string_view answer) {
    // Equal bytes answer at once, without decoding or normalising either side.
    return typed == answer || composedForm(typed) == composedForm(answer);
}

std::string comparedFormOf(std::string_view answer) {
    return composedForm(answer).toStdString();
}

std::string answerTextOf(std::string_view pictureName) {
    std::string_view s = pictureName;
    // For "3.cat.bmp" the prefix "3." goes and then ".bmp", leaving "cat". A name with no full
    // stop stays whole, and one with a single full stop keeps what follows it.
    if (const std::size_t dot = s.find('.'); dot != std::string_view::npos)
        s.remove_prefix(dot + 1);
    if (const std::size_t dot = s.find('.'); dot != std::string_view::npos)
        s = s.substr(0, dot);
    return std::string(s);
}

} // namespace quorvals
