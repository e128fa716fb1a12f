#include "PageBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace quorvals {
namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

} // namespace

PageBuffer::PageBuffer(std::size_t capacity) : FCapacity(capacity) {
    if (capacity == 0)
        return;
    // Plain allocations, aligned by hand: the allocator then keeps freed memory for the next large
    // buffer of the process rather than giving it back to the system.
    const std::size_t slack = capacity >= kHugePage ? kHugePage - 1 : 0;
    FAllocation = static_cast<char*>(::operator new(capacity + slack));
    FData = FAllocation;
    if (slack != 0) {
        const std::size_t past = reinterpret_cast<std::uintptr_t>(FAllocation) % kHugePage;
        FData += past == 0 ? 0 : kHugePage - past;
    }
}

PageBuffer::~PageBuffer() {
    ::operator delete(FAllocation);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : FAllocation(std::exchange(other.FAllocation, nullptr)),
      FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
      FCapacity(std::exchange(other.FCapacity, 0)), FAdvised(std::exchange(other.FAdvised, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        PageBuffer old(std::move(*this));
        FAllocation = std::exchange(other.FAllocation, nullptr);
        FData = std::exchange(other.FData, nullptr);
        FSize = std::exchange(other.FSize, 0);
        FCapacity = std::exchange(other.FCapacity, 0);
        FAdvised = std::exchange(other.FAdvised, 0);
    }
    return *this;
}

PageBuffer PageBuffer::grownTo(std::size_t size) const {
    PageBuffer grown(std::max(size, 2 * FCapacity));
    grown.resize(size);
    if (FSize != 0)
        std::memcpy(grown.FData, FData, FSize);
    return grown;
}

void PageBuffer::resize(std::size_t size) {
    if (size > FCapacity) {
        *this = grownTo(size);
        return;
    }
    FSize = size;
    adviseFilled();
}

void PageBuffer::append(std::string_view bytes) {
    const std::size_t start = FSize;
    if (bytes.size() > FCapacity - FSize) {
        // The bytes may lie in this buffer, so it stays until they are copied.
        PageBuffer grown = grownTo(FSize + bytes.size());
        std::memcpy(grown.FData + start, bytes.data(), bytes.size());
        *this = std::move(grown);
        return;
    }
    resize(FSize + bytes.size());
    if (!bytes.empty())
        std::memcpy(FData + start, bytes.data(), bytes.size());
}

void PageBuffer::adviseFilled() {
    // Only stretches the caller is filling: a huge page is resident as a whole once touched.
    const std::size_t whole = FSize / kHugePage * kHugePage;
    if (whole <= FAdvised)
        return;
    // Advice only: without huge pages the buffer works the same. Pages already in use stay as
    // they are.
    ::madvise(FData + FAdvised, whole - FAdvised, MADV_HUGEPAGE);
    FAdvised = whole;
}

} // namespace quorvals
