// Mnemosyne .cards exports from the fuzzer's bytes, as they are: the zip itself is the input, so
// its directory, its entries and the log inside are all hostile, and each image is read too.
#include "lists/MnemosyneCards.h"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const quorvals::MnemosyneCards cards(bytes,
                                             {.entries = 64, .xml = 1 << 20, .mediaFile = 1 << 20});
        for (const quorvals::WordEntry& entry : cards.entries())
            for (const QString& image : entry.images)
                if (cards.hasMedia(image))
                    (void)cards.media(image);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
