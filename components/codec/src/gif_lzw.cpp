/*
 * Decodes one frame's LZW stream. The constructor reads the minimum code size and seeds the table
 * with one-index strings. read pulls variable-width codes from a 64-bit bit buffer that refill
 * tops up across sub-blocks, extends the table, and expands each code by walking its prefix chain.
 * A string that overruns out spills into pending_, which the next read drains first. Any malformed
 * input sets finished_, after which read returns short counts.
 */
#include "gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace codec {

GifLzwDecoder::GifLzwDecoder(std::span<const uint8_t> bytes, size_t dataOffset)
    : bytes_(bytes), position_(dataOffset) {
    if (position_ >= bytes_.size()) {
        finished_ = true;
        return;
    }
    minimumSize_ = bytes_[position_++];
    // A size outside 1 to 11 ends the stream at once, so read returns 0.
    if (minimumSize_ < 1 || minimumSize_ > 11) {
        finished_ = true;
        return;
    }
    // With minimum size 8, the clear code is 256, the end code 257 and the first free code 258,
    // and codes start nine bits wide.
    clearCode_ = 1u << minimumSize_;
    endCode_ = clearCode_ + 1;
    for (uint32_t code = 0; code < clearCode_; ++code) {
        prefix_[code] = 0;
        length_[code] = 1;
        suffix_[code] = static_cast<uint8_t>(code);
        first_[code] = static_cast<uint8_t>(code);
    }
    resetTable();
}

void GifLzwDecoder::resetTable() {
    nextFree_ = clearCode_ + 2;
    codeSize_ = minimumSize_ + 1;
    previous_ = -1;
}

// Moves bytes of the current sub-block (and the ones after it) into the bit buffer.
bool GifLzwDecoder::refill() {
    // Stops above 56 bits, when one more byte might not fit in 64. With 50 bits held, (64 - 50) /
    // 8 lets one byte in. Sub-block length bytes are consumed as they are met.
    while (bitCount_ <= 56) {
        if (blockLeft_ == 0) {
            if (dataEnded_ || position_ >= bytes_.size()) {
                dataEnded_ = true;
                break;
            }
            blockLeft_ = bytes_[position_++];
            if (blockLeft_ == 0) {
                dataEnded_ = true;
                break;
            }
        }
        const size_t available = std::min(blockLeft_, bytes_.size() - position_);
        if (available == 0) {
            dataEnded_ = true;
            break;
        }
        const size_t take = std::min<size_t>(available, static_cast<size_t>((64 - bitCount_) / 8));
        for (size_t i = 0; i < take; ++i) {
            bits_ |= static_cast<uint64_t>(bytes_[position_ + i]) << bitCount_;
            bitCount_ += 8;
        }
        position_ += take;
        blockLeft_ -= take;
    }
    return bitCount_ > 0;
}

bool GifLzwDecoder::nextCode(uint32_t& code) {
    // Refills only when short. Returns false when fewer bits than one code remain even after the
    // refill, which means the stream was cut mid-code.
    if (bitCount_ < codeSize_ && !(refill() && bitCount_ >= codeSize_)) {
        return false;
    }
    // Codes are packed least significant bit first.
    code = static_cast<uint32_t>(bits_ & ((1u << codeSize_) - 1));
    bits_ >>= codeSize_;
    bitCount_ -= codeSize_;
    return true;
}

// Writes the string of code: straight into out when it fits, else its head into out and
// the rest into the pending buffer for the next read.
void GifLzwDecoder::emit(uint32_t code, uint8_t* out, size_t& written, size_t count) {
    const size_t length = length_[code];
    const bool fits = count - written >= length;
    uint8_t* target = fits ? out + written : pending_.data();
    // The prefix chain yields the string's last index first, so the string is written from its end
    // back.
    for (size_t i = length; i-- > 0;) {
        target[i] = suffix_[code];
        code = prefix_[code];
    }
    if (fits) {
        written += length;
        return;
    }
    const size_t head = count - written;
    std::memcpy(out + written, pending_.data(), head);
    written = count;
    pendingStart_ = head;
    pendingEnd_ = length;
}

size_t GifLzwDecoder::read(uint8_t* out, size_t count) {
    // Indices left over from the previous read go out before any new code is decoded.
    size_t written = std::min(count, pendingEnd_ - pendingStart_);
    std::memcpy(out, pending_.data() + pendingStart_, written);
    pendingStart_ += written;
    uint32_t code = 0;
    while (written < count && !finished_) {
        if (!nextCode(code) || code == endCode_) {
            finished_ = true;
            break;
        }
        if (code == clearCode_) {
            resetTable();
            continue;
        }
        if (previous_ < 0) {
            if (code >= clearCode_) {
                finished_ = true;  // the first code after a clear must be a plain index
                break;
            }
            previous_ = static_cast<int32_t>(code);
            emit(code, out, written, count);
            continue;
        }
        const auto previous = static_cast<uint32_t>(previous_);
        // A code equal to nextFree_ names the entry about to be made: the previous string plus its
        // own first index. Once the table is full, no entries are added and codes stay twelve bits
        // wide.
        if (code > nextFree_ || (code == nextFree_ && nextFree_ >= kMaxCodes)) {
            finished_ = true;  // a code that is not in the table yet
            break;
        }
        if (nextFree_ < kMaxCodes) {
            const uint8_t appended = code < nextFree_ ? first_[code] : first_[previous];
            prefix_[nextFree_] = static_cast<uint16_t>(previous);
            suffix_[nextFree_] = appended;
            first_[nextFree_] = first_[previous];
            length_[nextFree_] = static_cast<uint16_t>(length_[previous] + 1);
            ++nextFree_;
            // At nine bits, adding entry 511 makes nextFree_ 512, so codes become ten bits wide.
            if (nextFree_ == (1u << codeSize_) && codeSize_ < 12) {
                ++codeSize_;
            }
        }
        previous_ = static_cast<int32_t>(code);
        emit(code, out, written, count);
    }
    return written;
}

}  // namespace codec
