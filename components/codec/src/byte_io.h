// Little- and big-endian byte writing and bounds-checked reading for the file formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace codec {

class ByteWriter {
  public:
    std::vector<uint8_t>& bytes() { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }
    size_t size() const { return bytes_.size(); }
    void u8(uint32_t value) { bytes_.push_back(static_cast<uint8_t>(value)); }
    void le16(uint32_t value) {
        u8(value);
        u8(value >> 8);
    }
    void le32(uint32_t value) {
        le16(value);
        le16(value >> 16);
    }
    void be32(uint32_t value) {
        u8(value >> 24);
        u8(value >> 16);
        u8(value >> 8);
        u8(value);
    }
    void zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void text(std::string_view value) { bytes_.insert(bytes_.end(), value.begin(), value.end()); }
    void raw(const uint8_t* data, size_t count) { bytes_.insert(bytes_.end(), data, data + count); }
    // Appends count zero bytes and gives where they start, to be filled before the next write.
    uint8_t* append(size_t count) {
        const size_t start = bytes_.size();
        bytes_.resize(start + count);
        return bytes_.data() + start;
    }
    // Overwrites 4 bytes at offset (a size known only once the rest is written).
    void patchLe32(size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes_[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    }

  private:
    std::vector<uint8_t> bytes_;
};

// Reads fixed-size fields at given offsets; reading past the end gives 0 and marks the
// reader as failed, so a decoder checks ok() once after reading its header.
class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t size() const { return size_; }
    bool ok() const { return ok_; }
    bool has(size_t offset, size_t count) const {
        return offset <= size_ && size_ - offset >= count;
    }
    const uint8_t* at(size_t offset) const { return data_ + offset; }
    uint32_t u8(size_t offset) { return has(offset, 1) ? data_[offset] : fail(); }
    uint32_t le16(size_t offset) {
        return has(offset, 2) ? uint32_t{data_[offset]} | uint32_t{data_[offset + 1]} << 8 : fail();
    }
    uint32_t le32(size_t offset) {
        return has(offset, 4) ? le16(offset) | le16(offset + 2) << 16 : fail();
    }
    uint32_t be32(size_t offset) {
        return has(offset, 4) ? uint32_t{data_[offset]} << 24 | uint32_t{data_[offset + 1]} << 16 |
                                    uint32_t{data_[offset + 2]} << 8 | uint32_t{data_[offset + 3]}
                              : fail();
    }

  private:
    uint32_t fail() {
        ok_ = false;
        return 0;
    }
    const uint8_t* data_;
    size_t size_;
    bool ok_ = true;
};

}  // namespace codec
