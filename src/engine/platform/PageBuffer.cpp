/*
 * Provides a growable byte buffer on anonymous mapped pages. Sizes round up to 4 KiB pages, and
 * mappings of 2 MiB or more start on a huge-page boundary. Growth maps a buffer at least twice the
 * capacity, copies into it and move-assigns it in, so FData changes and earlier pointers into the
 * data stop being valid. As the size passes whole huge pages, adviseFilled advises each stretch
 * once. A move hands the mapping over and leaves the source empty.
 */
#include "platform/PageBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace quorvals {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
    // Rounds up to whole units: 5000 bytes in 4096-byte pages give 8192.
    return (bytes + unit - 1) / unit * unit;
}

// Starts at a huge page's boundary when it can hold one, so that its stretches are huge pages'.
char* mapPages(std::size_t bytes) {
    // Because mmap returns page-aligned addresses, 2 MiB less one page of extra room always
    // contains a 2 MiB boundary.
    const std::size_t slack = bytes >= kHugePage ? kHugePage - kPage : 0;
    void* mapped =
        ::mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<char*>(mapped);
    if (slack == 0)
        return start;
    auto* aligned =
        reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    if (aligned != start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    // The slack left past the end is unmapped, so exactly bytes stay mapped from aligned. If start
    // is 1 MiB past a boundary, 1 MiB is trimmed before and 1 MiB less 4 KiB after.
    const std::size_t tail = slack - static_cast<std::size_t>(aligned - start);
    if (tail != 0)
        ::munmap(aligned + bytes, tail);
    return aligned;
}

} // namespace

PageBuffer::PageBuffer(std::size_t capacity) {
    if (capacity == 0)
        return;
    FMapped = roundUp(capacity, kPage);
    FData = mapPages(FMapped);
    // FCapacity keeps the requested figure, while FMapped keeps the rounded size that munmap
    // needs.
    FCapacity = capacity;
}

PageBuffer::~PageBuffer() {
    if (FData != nullptr)
        ::munmap(FData, FMapped);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
      FCapacity(std::exchange(other.FCapacity, 0)), FMapped(std::exchange(other.FMapped, 0)),
      FAdvised(std::exchange(other.FAdvised, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        // The old mapping moves into a local that unmaps it when it leaves scope.
        PageBuffer old(std::move(*this));
        FData = std::exchange(other.FData, nullptr);
        FSize = std::exchange(other.FSize, 0);
        FCapacity = std::exchange(other.FCapacity, 0);
        FMapped = std::exchange(other.FMapped, 0);
        FAdvised = std::exchange(other.FAdvised, 0);
    }
    return *this;
}

void PageBuffer::resize(std::size_t size) {
    if (size > FCapacity) {
        // Doubling keeps repeated growth cheap, and grown.resize sets its size and advice before
        // the copy.
        PageBuffer grown(std::max(size, 2 * FCapacity));
        grown.resize(size);
        if (FSize != 0)
            std::memcpy(grown.FData, FData, FSize);
        *this = std::move(grown);
        return;
    }
    FSize = size;
    adviseFilled();
}

void PageBuffer::append(std::string_view bytes) {
    const std::size_t start = FSize;
    if (bytes.size() > FCapacity - FSize) {
        // The bytes may lie in this buffer, so it stays until they are copied.
        PageBuffer grown(std::max(FSize + bytes.size(), 2 * FCapacity));
        grown.resize(FSize + bytes.size());
        if (FSize != 0)
            std::memcpy(grown.FData, FData, FSize);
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
    // Advice only: without huge pages the buffer works the same.
    ::madvise(FData + FAdvised, whole - FAdvised, MADV_HUGEPAGE);
    // FAdvised only grows, so shrinking the size leaves earlier advice in place.
    FAdvised = whole;
}

} // namespace quorvals
