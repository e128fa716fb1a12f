// Anki packages are outside input: the protocol buffer messages of their newest form and the
// cloze deletions of their fields, any bytes read or refused and never read past their end.
#include "Cloze.h"
#include "ProtoWire.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    quorvals::ProtoReader reader(message);
    quorvals::ProtoReader::Field field;
    while (reader.next(field))
        if (field.wireType == 2 &&
            (field.bytes.data() < message.data() || field.bytes.size() > message.size() ||
             field.bytes.data() - message.data() >
                 std::ptrdiff_t(message.size() - field.bytes.size())))
            std::abort();

    const QString html = QString::fromUtf8(message.data(), qsizetype(size));
    int cards = 0;
    for (const int number : quorvals::clozeNumbers(html)) {
        if (++cards > 8)
            break;
        const quorvals::ClozeCard card = quorvals::clozeCard(html, number);
        // One hint a gap, where the field held no gap character of its own.
        if (!html.contains(QChar(quorvals::kClozeGap)) &&
            card.question.count(QChar(quorvals::kClozeGap)) != card.hints.size())
            std::abort();
    }
    return 0;
}
