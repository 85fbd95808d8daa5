/*
 * Runs ImageMagick and ffmpeg as separate programs, reads what they write back into codec Images,
 * and measures how far two Images differ. imageMagickFrames and ffmpegImage each make a TempDir,
 * start the tool through runTool with its output aimed into that folder, and parse the results
 * with readPam; the folder and its files are removed when the function returns. readPam puts PAM
 * row y at buffer row height-1-y in BGRA order, so its buffers hold the bottom row first.
 * compareOverBlack, maxChannelError and psnr each compare two Images without shared state, and
 * testPattern builds a fixed source picture.
 */
#include "reference.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace codec::testing {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, which needs the writable buffer that
    // std::string::data() gives; on failure the test process aborts rather than run without a
    // folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "codec-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The argv pointers point into the caller's strings, which outlive the child's start. posix_spawnp
// looks the program up on PATH, and stdout and stderr go to /dev/null. Returns -1 when the spawn
// or the wait fails or the child did not exit normally (for example, it was killed by a signal);
// otherwise it returns the exit code.
int runTool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) < 0 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::filesystem::path gifTestDataDir() {
    // The environment variable takes precedence; otherwise the compile-time fallback folder is
    // used.
    const char* root = std::getenv("QUARVO_TESTDATA_DIR");
    return std::filesystem::path(root != nullptr ? root : QUARVO_TESTDATA_FALLBACK) / "gif";
}

std::optional<Image> readPam(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string word;
    in >> word;
    if (word != "P7") {
        return std::nullopt;
    }
    int64_t width = 0, height = 0, depth = 0, maxval = 0;
    // Header keywords are read as words. Any unknown word, such as TUPLTYPE, makes getline skip
    // the rest of its line. A missing field stays 0 and fails the range check below.
    while (in >> word && word != "ENDHDR") {
        if (word == "WIDTH")
            in >> width;
        else if (word == "HEIGHT")
            in >> height;
        else if (word == "DEPTH")
            in >> depth;
        else if (word == "MAXVAL")
            in >> maxval;
        else
            std::getline(in, word);
    }
    // Only this one byte separates the header from the binary samples, so it must be consumed
    // before the raw read.
    in.get();  // the newline after ENDHDR
    if (!fitsPixelCap(width, height) || depth < 1 || depth > 4 || maxval < 1 || maxval > 65535) {
        return std::nullopt;
    }
    const int sampleBytes = maxval > 255 ? 2 : 1;
    std::vector<uint8_t> raw(static_cast<size_t>(width * height * depth * sampleBytes));
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()))) {
        return std::nullopt;
    }
    auto sample = [&](size_t i) -> uint8_t {
        // A two-byte sample is big-endian. Rounding scales it to 0..255: with maxval 65535 and
        // value 32768, (32768*255 + 32767) / 65535 = 128.
        const int64_t value = sampleBytes == 2 ? (raw[2 * i] << 8 | raw[2 * i + 1]) : raw[i];
        return static_cast<uint8_t>((value * 255 + maxval / 2) / maxval);
    };
    Image image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.bgra.resize(static_cast<size_t>(width * height * 4));
    const bool hasAlpha = depth == 2 || depth == 4;
    const bool grey = depth <= 2;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            const auto in0 = static_cast<size_t>((y * width + x) * depth);
            // The output is flipped vertically and its channels reordered to B, G, R, A. Grey
            // depths copy one sample into all three colour bytes. Alpha is always the last sample
            // (index 1 for depth 2, index 3 for depth 4), and depths 1 and 3 get an opaque 255.
            uint8_t* out = image.bgra.data() + ((height - 1 - y) * width + x) * 4;
            const uint8_t r = sample(in0);
            out[2] = r;
            out[1] = grey ? r : sample(in0 + 1);
            out[0] = grey ? r : sample(in0 + 2);
            out[3] = hasAlpha ? sample(in0 + static_cast<size_t>(depth) - 1) : 255;
        }
    }
    return image;
}

std::vector<Image> imageMagickFrames(const std::string& path, bool coalesce) {
    TempDir dir;
    std::vector<std::string> arguments{"convert", path};
    if (coalesce) {
        arguments.push_back("-coalesce");
    }
    // The %05d numbering gives one PAM per frame. Because the numbers are zero-padded, sorting the
    // names sorts the frames.
    arguments.insert(arguments.end(),
                     {"-colorspace", "sRGB", "-depth", "8", dir.file("f-%05d.pam")});
    std::vector<Image> frames;
    if (runTool(arguments) != 0) {
        return frames;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        // A frame whose PAM fails to parse is dropped without notice, so the vector can be shorter
        // than the frame count.
        if (auto image = readPam(file.string())) {
            frames.push_back(std::move(*image));
        }
    }
    return frames;
}

std::optional<Image> ffmpegImage(const std::string& path) {
    TempDir dir;
    const std::string out = dir.file("f.pam");
    // Only the first video frame is written, as 8-bit RGBA PAM; -y lets ffmpeg write the output
    // file without prompting.
    if (runTool({"ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-c:v", "pam", "-pix_fmt",
                 "rgba", "-y", out}) != 0) {
        return std::nullopt;
    }
    return readPam(out);
}

Difference compareOverBlack(const Image& ours, const Image& reference) {
    Difference difference;
    if (ours.width != reference.width || ours.height != reference.height) {
        // A size mismatch is reported as pixels = -1 with both sizes in the text, and no pixels
        // are compared.
        difference.pixels = -1;
        std::ostringstream text;
        text << "size " << ours.width << "x" << ours.height << " vs " << reference.width << "x"
             << reference.height;
        difference.first = text.str();
        return difference;
    }
    for (int32_t y = 0; y < ours.height; ++y) {
        for (int32_t x = 0; x < ours.width; ++x) {
            const uint8_t* a = ours.rowFromTop(y) + 4 * x;
            const uint8_t* b = reference.rowFromTop(y) + 4 * x;
            bool same = true;
            for (int c = 0; c < 3; ++c) {
                // Each colour byte is multiplied by its own alpha with integer division, so
                // colours under transparent pixels count as black. For example, a channel of 200
                // at alpha 128 gives 25600 / 255 = 100.
                same = same && a[c] * a[3] / 255 == b[c] * b[3] / 255;
            }
            // The post-increment is 0 only for the first mismatch, so only that pixel's values are
            // kept. The coordinates count rows from the top.
            if (!same && difference.pixels++ == 0) {
                std::ostringstream text;
                text << "(" << x << "," << y << ") ours BGRA " << int{a[0]} << "," << int{a[1]}
                     << "," << int{a[2]} << "," << int{a[3]} << " reference " << int{b[0]} << ","
                     << int{b[1]} << "," << int{b[2]} << "," << int{b[3]};
                difference.first = text.str();
            }
        }
    }
    return difference;
}

int maxChannelError(const Image& a, const Image& b) {
    int worst = 0;
    // Only the length of the shorter buffer is compared. Each index with i % 4 == 3 is an alpha
    // byte and is skipped.
    for (size_t i = 0; i < std::min(a.bgra.size(), b.bgra.size()); ++i) {
        if (i % 4 != 3) {
            worst = std::max(worst, std::abs(int{a.bgra[i]} - int{b.bgra[i]}));
        }
    }
    return worst;
}

double psnr(const Image& a, const Image& b) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.bgra.size(), b.bgra.size()); ++i) {
        if (i % 4 != 3) {
            const double d = static_cast<double>(a.bgra[i]) - static_cast<double>(b.bgra[i]);
            sum += d * d;
            ++count;
        }
    }
    // Identical colour bytes, or two empty buffers, return 99 instead of infinity. A mean squared
    // error of 1 gives 10*log10(65025) ≈ 48.1 dB.
    if (sum == 0) {
        return 99.0;
    }
    return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(count)));
}

Image testPattern(int32_t width, int32_t height) {
    Image image = makeBlackImage(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = image.bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
            // Blue runs across x and green down y. max(1, size-1) avoids dividing by zero when the
            // size is 1. Red alternates 230 with (x+y) % 256 on an 8x8 checkerboard, which gives
            // the sharp edges.
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<uint8_t>(((x / 8 + y / 8) % 2) != 0 ? 230 : (x + y) % 256);
        }
    }
    return image;
}

}  // namespace codec::testing
