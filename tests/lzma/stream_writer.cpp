#include "tests/lzma/stream_writer.hpp"

#include <stdexcept>
#include <string>

#include "lzma/lzma_model.hpp"

namespace stream_writer {

namespace {

constexpr uint32_t top = 1u << 24;
constexpr uint32_t probability_bits = 11;
constexpr uint32_t probability_scale = 1u << probability_bits;
constexpr uint32_t adaptation_shift = 5;
constexpr uint32_t min_length = 2;
constexpr uint32_t max_length = 273;
constexpr uint32_t end_marker_distance = 0xFFFFFFFFu;

template <class... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};

// The decoder-side model the packets are coded against.
class packet_encoder {
public:
    explicit packet_encoder(const stream_settings& s)
        : lc_(s.lc), lp_(s.lp), pb_(s.pb), table_(lzma_model::table_cells(s.lc + s.lp), 1024) {}

    void encode(const literal& p) {
        using namespace lzma_model;
        encode_is_match(0);
        const uint32_t context =
            ((position() & ((1u << lp_) - 1)) << lc_) + (previous_byte() >> (8 - lc_));
        uint32_t* probs = &table_[Literal + literal_coder_cells * context];
        uint32_t symbol = 1;
        if (state_ >= 7) {
            uint32_t match_byte = byte_back(rep_[0]);
            bool matched = true;
            for (int i = 7; i >= 0; --i) {
                const uint32_t bit = (p.byte >> i) & 1;
                const uint32_t match_bit = (match_byte >> i) & 1;
                if (matched) {
                    rc_.encode_bit(probs[0x100 + (match_bit << 8) + symbol], bit);
                    matched = bit == match_bit;
                } else {
                    rc_.encode_bit(probs[symbol], bit);
                }
                symbol = (symbol << 1) | bit;
            }
        } else {
            rc_.encode_bit_tree(probs, 8, p.byte);
        }
        state_ = state_ < 4 ? 0 : (state_ < 10 ? state_ - 3 : state_ - 6);
        emit(p.byte);
    }

    void encode(const match& p) {
        check_length(p.length);
        encode_new_match(p.distance, p.length);
        copy(rep_[0], p.length);
    }

    void encode(const end_marker&) { encode_new_match(end_marker_distance, min_length); }

    void encode(const short_rep&) {
        using namespace lzma_model;
        encode_is_match(1);
        rc_.encode_bit(table_[IsRep + state_], 1);
        rc_.encode_bit(table_[IsRepG0 + state_], 0);
        rc_.encode_bit(table_[IsRep0Long + state_ * pos_states_max + pos_state()], 0);
        state_ = state_ < 7 ? 9 : 11;
        if (position() == 0) {
            valid_ = false;
        }
        copy(rep_[0], 1);
    }

    void encode(const rep& p) {
        using namespace lzma_model;
        check_length(p.length);
        if (p.index > 3) {
            throw std::invalid_argument("stream_writer: rep index " + std::to_string(p.index) +
                                        " is not 0 to 3");
        }
        const uint32_t ps = pos_state();
        encode_is_match(1);
        rc_.encode_bit(table_[IsRep + state_], 1);
        if (p.index == 0) {
            rc_.encode_bit(table_[IsRepG0 + state_], 0);
            rc_.encode_bit(table_[IsRep0Long + state_ * pos_states_max + ps], 1);
        } else {
            rc_.encode_bit(table_[IsRepG0 + state_], 1);
            if (p.index == 1) {
                rc_.encode_bit(table_[IsRepG1 + state_], 0);
            } else {
                rc_.encode_bit(table_[IsRepG1 + state_], 1);
                rc_.encode_bit(table_[IsRepG2 + state_], p.index == 3 ? 1 : 0);
            }
            const uint32_t distance = rep_[p.index];
            for (uint32_t i = p.index; i > 0; --i) {
                rep_[i] = rep_[i - 1];
            }
            rep_[0] = distance;
        }
        encode_length(RepLenCoder, p.length - min_length, ps);
        state_ = state_ < 7 ? 8 : 11;
        copy(rep_[0], p.length);
    }

    std::vector<uint8_t> finish() { return rc_.finish(); }
    std::vector<uint8_t>& decoded() { return decoded_; }
    bool valid() const { return valid_; }

private:
    static void check_length(uint32_t length) {
        if (length < min_length || length > max_length) {
            throw std::invalid_argument("stream_writer: length " + std::to_string(length) +
                                        " is not 2 to 273");
        }
    }

    uint32_t position() const { return position_; }
    uint32_t pos_state() const { return position_ & ((1u << pb_) - 1); }
    uint32_t previous_byte() const { return position_ == 0 || !valid_ ? 0 : decoded_.back(); }
    uint32_t byte_back(uint32_t distance) const {
        return valid_ && distance <= decoded_.size() ? decoded_[decoded_.size() - distance] : 0;
    }

    void encode_is_match(uint32_t bit) {
        rc_.encode_bit(
            table_[lzma_model::IsMatch + state_ * lzma_model::pos_states_max + pos_state()], bit);
    }

    void encode_length(uint32_t coder_cell, uint32_t value, uint32_t ps) {
        using namespace lzma_model;
        uint32_t* coder = &table_[coder_cell];
        if (value < len_low_values) {
            rc_.encode_bit(coder[LenChoice], 0);
            rc_.encode_bit_tree(coder + LenLow + ps * len_low_values, len_low_bits, value);
        } else if (value < len_low_values + len_mid_values) {
            rc_.encode_bit(coder[LenChoice], 1);
            rc_.encode_bit(coder[LenChoice2], 0);
            rc_.encode_bit_tree(coder + LenMid + ps * len_mid_values, len_mid_bits,
                                value - len_low_values);
        } else {
            rc_.encode_bit(coder[LenChoice], 1);
            rc_.encode_bit(coder[LenChoice2], 1);
            rc_.encode_bit_tree(coder + LenHigh, len_high_bits,
                                value - len_low_values - len_mid_values);
        }
    }

    void encode_new_match(uint32_t distance, uint32_t length) {
        using namespace lzma_model;
        const uint32_t ps = pos_state();
        encode_is_match(1);
        rc_.encode_bit(table_[IsRep + state_], 0);
        const uint32_t value = length - min_length;
        encode_length(LenCoder, value, ps);

        const uint32_t length_state = value < length_states ? value : length_states - 1;
        uint32_t slot = distance;
        if (distance >= 4) {
            uint32_t top_bit = 31;
            while (((distance >> top_bit) & 1) == 0) {
                --top_bit;
            }
            slot = 2 * top_bit + ((distance >> (top_bit - 1)) & 1);
        }
        rc_.encode_bit_tree(&table_[PosSlot + (length_state << pos_slot_bits)], pos_slot_bits,
                            slot);
        if (slot >= 4) {
            const uint32_t bits = (slot >> 1) - 1;
            const uint32_t base = (2 | (slot & 1)) << bits;
            const uint32_t reduced = distance - base;
            if (slot < end_pos_slot) {
                rc_.encode_reverse_bit_tree(&table_[SpecPos + base - slot - 1], bits, reduced);
            } else {
                rc_.encode_direct_bits(reduced >> align_bits, bits - align_bits);
                rc_.encode_reverse_bit_tree(&table_[Align], align_bits,
                                            reduced & ((1u << align_bits) - 1));
            }
        }
        rep_[3] = rep_[2];
        rep_[2] = rep_[1];
        rep_[1] = rep_[0];
        rep_[0] = distance + 1;
        state_ = state_ < 7 ? 7 : 10;
    }

    // Appends what the decoder's copy writes, unless the distance reaches before byte 0.
    void copy(uint32_t distance, uint32_t length) {
        if (distance > position_ || distance == 0) {
            valid_ = false;
        }
        for (uint32_t i = 0; i < length; ++i) {
            emit(byte_back(distance));
        }
    }

    void emit(uint8_t byte) {
        if (valid_) {
            decoded_.push_back(byte);
        }
        ++position_;
    }

    uint32_t lc_;
    uint32_t lp_;
    uint32_t pb_;
    std::vector<uint32_t> table_;
    range_encoder rc_;
    uint32_t state_ = 0;
    uint32_t rep_[4] = {1, 1, 1, 1};
    uint32_t position_ = 0;
    std::vector<uint8_t> decoded_;
    bool valid_ = true;
};

}  // namespace

void range_encoder::shift_low() {
    if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
        const uint8_t carry = static_cast<uint8_t>(low_ >> 32);
        uint8_t byte = cache_;
        do {
            out_.push_back(static_cast<uint8_t>(byte + carry));
            byte = 0xFF;
        } while (--cache_size_ != 0);
        cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    ++cache_size_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
}

void range_encoder::normalize() {
    while (range_ < top) {
        range_ <<= 8;
        shift_low();
    }
}

void range_encoder::encode_bit(uint32_t& cell, uint32_t bit) {
    const uint32_t bound = (range_ >> probability_bits) * cell;
    if (bit == 0) {
        range_ = bound;
        cell += (probability_scale - cell) >> adaptation_shift;
    } else {
        low_ += bound;
        range_ -= bound;
        cell -= cell >> adaptation_shift;
    }
    normalize();
}

void range_encoder::encode_direct_bits(uint32_t value, uint32_t count) {
    while (count-- != 0) {
        range_ >>= 1;
        if ((value >> count) & 1) {
            low_ += range_;
        }
        normalize();
    }
}

void range_encoder::encode_bit_tree(uint32_t* cells, uint32_t count, uint32_t value) {
    uint32_t m = 1;
    while (count-- != 0) {
        const uint32_t bit = (value >> count) & 1;
        encode_bit(cells[m], bit);
        m = (m << 1) | bit;
    }
}

void range_encoder::encode_reverse_bit_tree(uint32_t* cells, uint32_t count, uint32_t value) {
    uint32_t m = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bit = (value >> i) & 1;
        encode_bit(cells[m], bit);
        m = (m << 1) | bit;
    }
}

std::vector<uint8_t> range_encoder::finish() {
    for (int i = 0; i < 5; ++i) {
        shift_low();
    }
    return std::move(out_);
}

uint8_t properties_byte(uint32_t lc, uint32_t lp, uint32_t pb) {
    if (lc > 8 || lp > 4 || pb > 4) {
        throw std::invalid_argument("stream_writer: lc " + std::to_string(lc) + ", lp " +
                                    std::to_string(lp) + ", pb " + std::to_string(pb) +
                                    " out of range (lc 0-8, lp 0-4, pb 0-4)");
    }
    return static_cast<uint8_t>((pb * 5 + lp) * 9 + lc);
}

std::vector<packet> literals(std::span<const uint8_t> bytes) {
    std::vector<packet> packets;
    packets.reserve(bytes.size());
    for (const uint8_t b : bytes) {
        packets.push_back(literal{b});
    }
    return packets;
}

std::vector<packet> literals(std::string_view text) {
    return literals(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

written_stream write_stream(const stream_settings& settings, std::span<const packet> packets) {
    const uint8_t properties = properties_byte(settings.lc, settings.lp, settings.pb);
    packet_encoder encoder(settings);
    for (const packet& p : packets) {
        std::visit([&](const auto& q) { encoder.encode(q); }, p);
    }
    written_stream result;
    result.valid = encoder.valid();
    result.decoded = std::move(encoder.decoded());
    const std::vector<uint8_t> coded = encoder.finish();

    const uint64_t size = settings.unpacked_size.value_or(result.decoded.size());
    result.bytes.reserve(header_size + coded.size());
    result.bytes.push_back(settings.properties.value_or(properties));
    for (int i = 0; i < 4; ++i) {
        result.bytes.push_back(static_cast<uint8_t>(settings.dictionary_size >> (8 * i)));
    }
    for (int i = 0; i < 8; ++i) {
        result.bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
    }
    result.bytes.insert(result.bytes.end(), coded.begin(), coded.end());
    return result;
}

}  // namespace stream_writer
