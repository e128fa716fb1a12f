/*
 * Runs the shared metafile check on Windows metafiles.
 */
#include "MetafileFuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quorvals::fuzz::drawMetafile(quorvals::MetafileKind::Windows, data, size);
}
