// Whole Anki packages from the fuzzer's bytes: a zip of a collection and a media map, each a
// part of the input, read as the deck tool reads a package, every field and deletion included.
// The input is the collection's bytes, then "\n#media\n" and the media map's; a collection
// that starts with "(b)" is of the newest form, whose parts the package holds compressed.
#include "AnkiPackage.h"
#include "Cloze.h"
#include "lists/FieldText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <zip.h>
#include <zstd.h>

namespace {

std::string compressed(std::string_view bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 1));
    return out;
}

bool add(zip_t* archive, const char* name, const std::string& bytes) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!source)
        return false;
    if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n#media\n");
    std::string collection(input.substr(0, split));
    std::string media(split == std::string_view::npos ? std::string_view("{}")
                                                      : input.substr(split + 8));
    const bool newest = collection.starts_with("(b)");
    if (newest) {
        collection = compressed(std::string_view(collection).substr(3));
        media = compressed(media);
    }
    char path[] = "/tmp/anki-package-fuzz-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        std::abort();
    ::close(fd);
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_TRUNCATE, &error);
    if (!archive || !add(archive, newest ? "collection.anki21b" : "collection.anki2", collection) ||
        !add(archive, "media", media) || zip_close(archive) != 0)
        std::abort();
    try {
        const quorvals::AnkiPackage package(path, {1000, 16 << 20, 1 << 20, 64 << 20});
        int fields = 0;
        package.collection().forEachCard([&](const quorvals::AnkiCard& card) {
            for (const QString& field : card.fields) {
                if (++fields > 64)
                    return false;
                (void)quorvals::fieldContentOfHtml(field);
                for (const int number : quorvals::clozeNumbers(field))
                    (void)quorvals::clozeCard(field, number);
            }
            return true;
        });
    } catch (const quorvals::AnkiError&) {
    }
    ::unlink(path);
    return 0;
}
