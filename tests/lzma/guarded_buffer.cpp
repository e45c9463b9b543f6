/*
 * Each buffer is one mapping of whole pages, of which the first and last stay inaccessible and the
 * middle is opened for reading and writing. The constructor places the bytes at one end of the
 * middle and paints the rest, and intact() later scans that same paint. The object owns the
 * mapping until its destructor unmaps it, so pointers from it end with it.
 */
#include "tests/lzma/guarded_buffer.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

guarded_buffer::guarded_buffer(size_t size, placement where) : size_(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, with at least one page even for size 0. With 4096-byte pages, 5000
    // bytes take 8192 and leave 3192 of slack.
    usable_size_ = std::max<size_t>(page, (size + page - 1) / page * page);
    mapping_size_ = usable_size_ + 2 * page;
    void* p =
        mmap(nullptr, mapping_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        throw std::runtime_error("guarded_buffer: mmap of " + std::to_string(mapping_size_) +
                                 " bytes failed");
    }
    mapping_ = static_cast<uint8_t*>(p);
    usable_ = mapping_ + page;
    if (mprotect(usable_, usable_size_, PROT_READ | PROT_WRITE) != 0) {
        // The destructor does not run when a constructor throws, so the mapping is released here.
        munmap(mapping_, mapping_size_);
        throw std::runtime_error("guarded_buffer: mprotect failed");
    }
    data_ = where == placement::against_end ? usable_ + usable_size_ - size : usable_;
    // Only the slack gets the canary: a huge buffer stays untouched until used.
    std::memset(usable_, canary, static_cast<size_t>(data_ - usable_));
    std::memset(data_ + size_, canary,
                static_cast<size_t>(usable_ + usable_size_ - (data_ + size_)));
}

guarded_buffer::guarded_buffer(std::span<const uint8_t> contents, placement where)
    : guarded_buffer(contents.size(), where) {
    std::copy(contents.begin(), contents.end(), data_);
}

guarded_buffer::~guarded_buffer() { munmap(mapping_, mapping_size_); }

bool guarded_buffer::intact() const {
    const auto is_canary = [](uint8_t b) { return b == canary; };
    return std::all_of(usable_, data_, is_canary) &&
           std::all_of(data_ + size_, usable_ + usable_size_, is_canary);
}
