// A byte buffer with an inaccessible page on each side, so that any access outside it faults.
// The bytes lie against one of the two guards; the slack between the other guard and the
// bytes is filled with a canary pattern that intact() checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class guarded_buffer {
public:
    enum class placement { against_end, against_start };

    explicit guarded_buffer(size_t size, placement where = placement::against_end);
    guarded_buffer(std::span<const uint8_t> contents, placement where = placement::against_end);
    ~guarded_buffer();
    guarded_buffer(const guarded_buffer&) = delete;
    guarded_buffer& operator=(const guarded_buffer&) = delete;

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    std::span<uint8_t> bytes() { return {data_, size_}; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }

    // True while the canary slack beside the bytes is unchanged.
    bool intact() const;

    static constexpr uint8_t canary = 0xA5;

private:
    uint8_t* mapping_ = nullptr;
    size_t mapping_size_ = 0;
    uint8_t* usable_ = nullptr;
    size_t usable_size_ = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
