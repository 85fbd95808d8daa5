// Replays every file of the committed fuzz corpus through the fuzz entry, so that the
// corpus runs in every ordinary (and sanitizer) test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "gif_fuzz_entry.h"

TEST(CodecGifFuzzCorpus, EveryFileRunsCleanly) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CODEC_FUZZ_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        codec::exerciseGifReader(bytes.data(), bytes.size());
        ++files;
    }
    EXPECT_GE(files, 5u);
}
