/*
 * Reads protocol buffer fields one at a time from the front of a string view. next() decodes a key
 * varint, then the value its wire type calls for, and moves FRest past what it used. After one
 * field fails to decode, FFailed stays set and every later call returns false.
 */
#include "ProtoWire.h"

#include <cstring>

namespace quorvals {

// Seven bits per byte, lowest first. Ten bytes reach shift 63, and a tenth byte that still sets
// its continuation bit ends the loop and fails.
bool ProtoReader::varint(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (FRest.empty())
            return false;
        const auto byte = static_cast<unsigned char>(FRest.front());
        FRest.remove_prefix(1);
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

bool ProtoReader::next(Field& field) {
    if (FFailed || FRest.empty())
        return false;
    std::uint64_t key = 0;
    const auto fail = [this] {
        FFailed = true;
        return false;
    };
    // Field number 0 is refused, and so are numbers above 2^29-1, the format's largest.
    if (!varint(key) || (key >> 3) == 0 || (key >> 3) > 0x1FFFFFFF)
        return fail();
    field = Field{};
    field.number = std::uint32_t(key >> 3);
    field.wireType = int(key & 7);
    switch (field.wireType) {
    case 0:
        return varint(field.value) || fail();
    case 1:
    case 5: {
        const std::size_t size = field.wireType == 1 ? 8 : 4;
        if (FRest.size() < size)
            return fail();
        unsigned char little[8] = {};
        std::memcpy(little, FRest.data(), size);
        // Fixed fields are little-endian, so the bytes are folded in from the last: {0x01, 0x02,
        // 0, 0} gives 0x0201.
        for (std::size_t i = size; i-- > 0;)
            field.value = (field.value << 8) | little[i];
        FRest.remove_prefix(size);
        return true;
    }
    case 2: {
        std::uint64_t length = 0;
        // A length longer than the bytes left fails, so the view never reaches past the message.
        if (!varint(length) || length > FRest.size())
            return fail();
        field.bytes = FRest.substr(0, std::size_t(length));
        FRest.remove_prefix(std::size_t(length));
        return true;
    }
    default:
        return fail();
    }
}

} // namespace quorvals
