// Any bytes as a bitmap: no crash, no read outside the file, and a picture only as large as
// its pixels say and the corner on show allows.
#include "BmpDecoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quorvals::TopLeft shown{97, 89};
    const auto picture = quorvals::decodeBmp({data, size}, shown);
    if (picture &&
        (picture->width <= 0 || picture->height <= 0 || picture->width > shown.width ||
         picture->height > shown.height ||
         picture->pixels.size() != std::size_t(picture->width) * std::size_t(picture->height)))
        std::abort();
    return 0;
}
