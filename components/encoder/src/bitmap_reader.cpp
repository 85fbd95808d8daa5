/*
 * BitmapReader opens one BMP decoder in its constructor, with a pixel cap set before the decoder
 * is opened, and reuses it for every Read. Read loads a file whole into a padded packet through
 * ReadPlainFile, sends that packet to the decoder and receives one frame. Every failure comes back
 * as a Result whose text names the file. Decoder refusals also carry the message the library
 * logged during that decode.
 */
#include "bitmap_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "descriptor_path/descriptor_path.hpp"
#include "encoder/encoder.hpp"

namespace encoder::detail {
namespace {

// Closes the descriptor on every return after a successful open, including each failure path
// below.
struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

using Bytes = std::unique_ptr<uint8_t, decltype(&av_free)>;

Result<PacketPtr> ReadPlainFile(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below anyway.
    // O_NOFOLLOW: a link named like a frame is not a frame; what it points to is never read.
    const int fd =
        descriptor_path::Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        return Result<PacketPtr>::Fail(errno == ELOOP ? "not a plain file" : std::strerror(errno));
    }
    FileCloser closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return Result<PacketPtr>::Fail(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return Result<PacketPtr>::Fail("not a plain file");
    }
    // Checks the size before any allocation, so the cast to size_t below never sees a negative
    // value.
    if (info.st_size <= 0 || info.st_size > kMaxBitmapBytes) {
        return Result<PacketPtr>::Fail(info.st_size <= 0 ? "the file is empty"
                                                         : "the file is too large");
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // Allocated with av_malloc and padded, since FFmpeg decoders may read past the end of input
    // and the packet takes over this buffer. The padding is zeroed next.
    Bytes bytes(static_cast<uint8_t*>(av_malloc(size + AV_INPUT_BUFFER_PADDING_SIZE)), &av_free);
    if (!bytes) {
        return Result<PacketPtr>::Fail("out of memory");
    }
    std::memset(bytes.get() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    // A short read, for example from a file that shrank after fstat, is reported as truncated.
    const ssize_t got = descriptor_path::ReadAt(fd, bytes.get(), size, 0);
    if (got != static_cast<ssize_t>(size)) {
        return Result<PacketPtr>::Fail(got < 0 ? std::strerror(errno) : "the file is truncated");
    }
    PacketPtr packet(av_packet_alloc());
    if (!packet || av_packet_from_data(packet.get(), bytes.get(), static_cast<int>(size)) < 0) {
        return Result<PacketPtr>::Fail("out of memory");
    }
    // Released only after av_packet_from_data succeeds; on failure Bytes still frees the buffer.
    bytes.release();  // owned by the packet now
    return Result<PacketPtr>::Ok(std::move(packet));
}

}  // namespace

BitmapReader::BitmapReader() {
    InstallLogCapture();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_BMP);
    // With no decoder, decoder_ stays empty and each Read reports that.
    if (codec == nullptr) {
        return;
    }
    decoder_.reset(avcodec_alloc_context3(codec));
    if (decoder_) {
        decoder_->max_pixels = kMaxPixels;
        if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) {
            decoder_.reset();
        }
    }
}

Result<FramePtr> BitmapReader::Read(const std::filesystem::path& path) {
    const std::string what = "Cannot read the input bitmap \"" + path.string() + "\": ";
    if (!decoder_) {
        return Result<FramePtr>::Fail(what + "this FFmpeg build has no BMP decoder");
    }
    auto packet = ReadPlainFile(path);
    if (!packet) {
        return Result<FramePtr>::Fail(what + packet.error());
    }
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        return Result<FramePtr>::Fail(what + "out of memory");
    }
    // Cleared first so WithLibraryMessage appends only what this decode logged, not an earlier
    // file's message.
    ClearLastLibraryMessage();
    int status = avcodec_send_packet(decoder_.get(), packet.value().get());
    if (status >= 0) {
        status = avcodec_receive_frame(decoder_.get(), frame.get());
    }
    if (status < 0) {
        // Flushing leaves no state from the failed packet to affect the next Read.
        avcodec_flush_buffers(decoder_.get());
        return Result<FramePtr>::Fail(what + WithLibraryMessage("not a readable bitmap"));
    }
    // The sides are checked in addition to the decoder's max_pixels cap.
    if (frame->width > kMaxSide || frame->height > kMaxSide) {
        return Result<FramePtr>::Fail(what + "the picture is too large");
    }
    return Result<FramePtr>::Ok(std::move(frame));
}

}  // namespace encoder::detail
