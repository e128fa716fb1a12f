#pragma once

#include <cstddef>
#include <string_view>

namespace quorvals {

// A growable run of bytes. Where its bytes fill whole 2 MiB stretches, those are asked for as huge
// pages: a large buffer then costs a few page faults instead of one per 4 KiB, which on some
// machines costs more than filling it. Stretches not yet filled stay on small pages, so that room
// kept for growing costs no memory until it is used.
class PageBuffer {
public:
    PageBuffer() = default;
    explicit PageBuffer(std::size_t capacity);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    char* data() { return FData; }
    const char* data() const { return FData; }
    std::size_t size() const { return FSize; }
    std::size_t capacity() const { return FCapacity; }
    std::string_view view() const { return {FData, FSize}; }

    // To a larger size, the new bytes are for the caller to fill.
    void resize(std::size_t size);
    void append(std::string_view bytes);

private:
    // A larger buffer holding this one's bytes, at least twice the room for fewer copies.
    PageBuffer grownTo(std::size_t size) const;
    void adviseFilled();

    char* FAllocation = nullptr;
    char* FData = nullptr; // in the allocation, at a huge page's boundary when it can hold one
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
    std::size_t FAdvised = 0; // bytes from the start asked for as huge pages
};

} // namespace quorvals
