#pragma once

#include <cstdint>
#include <string_view>

namespace quorvals {

// The protocol buffer wire format, enough to pick a few fields out of a message: each call to
// next() gives one field; groups and malformed input end the reading with failed() set.
class ProtoReader {
public:
    struct Field {
        std::uint32_t number = 0;
        int wireType = 0;        // 0 varint, 1 fixed64, 2 length-delimited, 5 fixed32
        std::uint64_t value = 0; // varint and fixed
        std::string_view bytes;  // length-delimited
    };

    explicit ProtoReader(std::string_view message) : FRest(message) {}
    bool next(Field& field);
    bool failed() const { return FFailed; }

private:
    bool varint(std::uint64_t& value);

    std::string_view FRest;
    bool FFailed = false;
};

} // namespace quorvals
