// The names a video file may take, and the encoder's final step, which takes the first free one
// from the name it was given on without replacing anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "encoder/output_names.hpp"
#include "output_sink.hpp"
#include "tool_support.hpp"

namespace encoder {
namespace {

std::string ContentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(OutputNames, ChoicesFollowTheNameAndStartFromTheOneGiven) {
    const struct {
        const char* name;
        int index;
        const char* choice;
    } choices[] = {
        {"clip.MP4", 0, "clip.MP4"},
        {"clip.MP4", 1, "clip_(new).MP4"},
        {"clip.MP4", 2, "clip_(new_1).MP4"},
        {"clip.MP4", kOutputNameChoices - 1, "clip_(new_9999).MP4"},
        {"clip.anim.AVI", 1, "clip.anim_(new).AVI"},
        {"clip", 1, "clip_(new)."},
    };
    for (const auto& c : choices) {
        EXPECT_EQ(OutputNameChoice(c.name, c.index), c.choice) << c.name << " " << c.index;
    }
    const struct {
        const char* name;
        const char* origin;
        int index;
    } origins[] = {
        {"clip.MP4", "clip.MP4", 0},
        {"clip_(new).MP4", "clip.MP4", 1},
        {"clip_(new_1).MP4", "clip.MP4", 2},
        {"clip_(new_9999).MP4", "clip.MP4", kOutputNameChoices - 1},
        {"clip_(new)_(new_3).MP4", "clip_(new).MP4", 4},
        {"clip_(new).", "clip.", 1},
        // Names that no choice spells are choices of themselves.
        {"clip_(new_01).MP4", "clip_(new_01).MP4", 0},
        {"clip_(new_0).MP4", "clip_(new_0).MP4", 0},
        {"clip_(new_10000).MP4", "clip_(new_10000).MP4", 0},
        {"clip_(new_x).MP4", "clip_(new_x).MP4", 0},
        {"clip_(new)", "clip_(new)", 0},
        {"clip.MP4_(new)", "clip.MP4_(new)", 0},
    };
    for (const auto& c : origins) {
        EXPECT_EQ(OutputNameOrigin(c.name), std::make_pair(std::string(c.origin), c.index))
            << c.name;
    }
}

class FinalName : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = testing::MakeTempFolder("final name");
        unfinished = folder / ".clip.MP4.0123abcd.part";
        Write(unfinished, "the video");
    }
    // The folder's names other than the unfinished file's.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
    std::filesystem::path unfinished;
};

TEST_F(FinalName, AFreeNameIsTaken) {
    EXPECT_EQ(detail::NameWithoutReplacing(unfinished, folder / "clip.MP4"), folder / "clip.MP4");
    EXPECT_EQ(ContentOf(folder / "clip.MP4"), "the video");
    EXPECT_EQ(Names(), std::vector<std::string>({"clip.MP4"}));
}

// A file, a folder or a link (even one that leads nowhere) that has the name by the end keeps
// it; the video takes the next free name after the one it was given.
TEST_F(FinalName, ATakenNameIsLeftAndTheNextFreeOneTaken) {
    Write(folder / "clip.MP4", "a person's file");
    std::filesystem::create_directory(folder / "clip_(new).MP4");
    std::filesystem::create_symlink(folder / "nowhere", folder / "clip_(new_1).MP4");
    EXPECT_EQ(detail::NameWithoutReplacing(unfinished, folder / "clip.MP4"),
              folder / "clip_(new_2).MP4");
    EXPECT_EQ(ContentOf(folder / "clip_(new_2).MP4"), "the video");
    EXPECT_EQ(ContentOf(folder / "clip.MP4"), "a person's file");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "clip_(new).MP4"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "clip_(new_1).MP4"));

    // Given a name the program chose after clip.MP4 was taken, it goes on from there: a
    // clip.MP4 freed meanwhile is not taken.
    std::filesystem::remove(folder / "clip.MP4");
    Write(folder / "clip_(new_3).MP4", "another window's video");
    Write(unfinished, "the next video");
    EXPECT_EQ(detail::NameWithoutReplacing(unfinished, folder / "clip_(new_3).MP4"),
              folder / "clip_(new_4).MP4");
    EXPECT_EQ(ContentOf(folder / "clip_(new_3).MP4"), "another window's video");
    EXPECT_EQ(ContentOf(folder / "clip_(new_4).MP4"), "the next video");
    EXPECT_FALSE(std::filesystem::exists(folder / "clip.MP4"));
}

TEST_F(FinalName, NoNameTakenLeavesTheUnfinishedFile) {
    errno = 0;
    EXPECT_TRUE(detail::NameWithoutReplacing(unfinished, folder / "gone" / "clip.MP4").empty());
    EXPECT_EQ(errno, ENOENT);

    Write(folder / "c.MP4", "");
    for (int index = 1; index < kOutputNameChoices; ++index) {
        Write(folder / OutputNameChoice("c.MP4", index), "");
    }
    errno = 0;
    EXPECT_TRUE(detail::NameWithoutReplacing(unfinished, folder / "c.MP4").empty());
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ContentOf(unfinished), "the video");
}

}  // namespace
}  // namespace encoder
