// Decoder for the variable-length LZW code stream of one GIF frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace codec {

// Reads the LZW minimum code size byte at dataOffset and the data sub-blocks after it, and
// hands out the decoded colour indices in order. Minimum code sizes 1 to 11 are accepted
// (browsers and other decoders accept sizes above the 8 the format names).
class GifLzwDecoder {
  public:
    GifLzwDecoder(std::span<const uint8_t> bytes, size_t dataOffset);

    // Writes up to count indices to out and returns how many were written: fewer than count
    // only when the stream ended (end code, end of data) or held an invalid code.
    size_t read(uint8_t* out, size_t count);
    // Offset of the next byte of the data not read yet.
    size_t position() const { return position_; }

  private:
    static constexpr int kMaxCodes = 4096;

    void resetTable();
    bool nextCode(uint32_t& code);
    bool refill();
    void emit(uint32_t code, uint8_t* out, size_t& written, size_t count);

    std::span<const uint8_t> bytes_;
    size_t position_;
    size_t blockLeft_ = 0;
    bool dataEnded_ = false;
    uint64_t bits_ = 0;
    int bitCount_ = 0;

    int minimumSize_ = 0;
    uint32_t clearCode_ = 0;
    uint32_t endCode_ = 0;
    uint32_t nextFree_ = 0;
    int codeSize_ = 0;
    int32_t previous_ = -1;
    bool finished_ = false;

    std::array<uint16_t, kMaxCodes> prefix_{};
    std::array<uint16_t, kMaxCodes> length_{};
    std::array<uint8_t, kMaxCodes> suffix_{};
    std::array<uint8_t, kMaxCodes> first_{};

    std::array<uint8_t, kMaxCodes> pending_{};
    size_t pendingStart_ = 0;
    size_t pendingEnd_ = 0;
};

}  // namespace codec
