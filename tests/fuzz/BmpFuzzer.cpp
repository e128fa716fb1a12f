// Any bytes as a bitmap: no crash, no read outside the file, and a picture only as large as
// its pixels say.
#include "BmpDecoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto picture = quorvals::decodeBmp({data, size});
    if (picture &&
        (picture->width <= 0 || picture->height <= 0 ||
         picture->pixels.size() != std::size_t(picture->width) * std::size_t(picture->height)))
        std::abort();
    return 0;
}
