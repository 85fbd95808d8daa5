// The names a video file may take, and the encoder's final step, which takes the first free one
// of the name it was given without replacing anything, in whatever way the file system allows.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "encoder/output_names.hpp"
#include "final_name.hpp"
#include "output_sink.hpp"
#include "tool_support.hpp"

namespace encoder {
namespace {

using detail::FinalName;
using detail::TakeFinalName;

std::string ContentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputNames, ChoicesFollowTheName) {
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
        {".MP4", 1, "_(new).MP4"},
        // A name that looks like a choice is a name of its own.
        {"x_(new_9999).MP4", 1, "x_(new_9999)_(new).MP4"},
    };
    for (const auto& c : choices) {
        EXPECT_EQ(OutputNameChoice(c.name, c.index), c.choice) << c.name << " " << c.index;
    }
}

// A folder of names in memory, whose calls can be made to fail: the file operations of a file
// system or a sandbox that refuses some of them.
class FakeFolder final : public detail::NamingCalls {
  public:
    static constexpr int kFolder = 7;
    static constexpr const char* kUnfinished = ".clip.MP4.0123abcd.part";
    static constexpr const char* kNote = ".clip.MP4.0123abcd.name";

    FakeFolder() { files[kUnfinished] = "the video"; }

    int RenameWithoutReplacing(int folder, const char* from, const char* to) override {
        return Call("renameat2", folder, to, [&] { return Move(from, to, false); });
    }
    int Link(int folder, const char* from, const char* to) override {
        return Call("link", folder, to, [&] {
            if (files.count(to) != 0) {
                return EEXIST;
            }
            if (files.count(from) == 0) {
                return ENOENT;
            }
            files[to] = files[from];
            return 0;
        });
    }
    int CreateEmpty(int folder, const char* name) override {
        return Call("create", folder, name, [&] {
            if (files.count(name) != 0) {
                return EEXIST;
            }
            files[name] = "";
            return 0;
        });
    }
    int Rename(int folder, const char* from, const char* to) override {
        return Call("rename", folder, to, [&] { return Move(from, to, true); });
    }
    int Unlink(int folder, const char* name) override {
        return Call("unlink", folder, name, [&] { return files.erase(name) != 0 ? 0 : ENOENT; });
    }

    void WriteNote(int folder, const char* name, const std::string& text) override {
        Call("note", folder, text, [&] {
            files[name] = text;
            return 0;
        });
    }

    FinalName Take(const std::string& output, const std::string& kept = "clip.0123abcd.MP4") {
        return TakeFinalName(*this, kFolder, kUnfinished, output, kept);
    }

    std::map<std::string, std::string> files;  // name -> content
    std::map<std::string, int> refused;        // call -> its errno
    std::size_t nameLimit = 255;
    std::vector<std::string> calls;  // "call name", in order

  private:
    template <class Body>
    int Call(const std::string& call, int folder, const std::string& name, Body body) {
        EXPECT_EQ(folder, kFolder);
        calls.push_back(call + " " + name);
        if (const auto it = refused.find(call); it != refused.end()) {
            return it->second;
        }
        return name.size() > nameLimit ? ENAMETOOLONG : body();
    }
    int Move(const std::string& from, const std::string& to, bool replacing) {
        if (!replacing && files.count(to) != 0) {
            return EEXIST;
        }
        const auto it = files.find(from);
        if (it == files.end()) {
            return ENOENT;
        }
        const std::string content = it->second;
        files.erase(it);
        files[to] = content;
        return 0;
    }
};

using Files = std::map<std::string, std::string>;

// Each way hands on to the next for any reason but a taken name or one that no later way can
// do better with: a sandbox's EPERM on renameat2, a FUSE file system's EROFS on link.
TEST(FinalNameWays, AnErrorOfAWayTriesTheNextWay) {
    // The placeholder is noted before it is made, and the note goes once it is replaced.
    const std::vector<std::string> kByPlaceholder = {
        "renameat2 clip.MP4", "link clip.MP4",   "note clip.MP4",
        "create clip.MP4",    "rename clip.MP4", "unlink " + std::string(FakeFolder::kNote)};
    const struct {
        std::map<std::string, int> refused;
        std::vector<std::string> calls;
    } cases[] = {
        {{}, {"renameat2 clip.MP4"}},
        {{{"renameat2", EPERM}},
         {"renameat2 clip.MP4", "link clip.MP4", "unlink " + std::string(FakeFolder::kUnfinished)}},
        {{{"renameat2", EINVAL}},
         {"renameat2 clip.MP4", "link clip.MP4", "unlink " + std::string(FakeFolder::kUnfinished)}},
        {{{"renameat2", ENOSYS}},
         {"renameat2 clip.MP4", "link clip.MP4", "unlink " + std::string(FakeFolder::kUnfinished)}},
        {{{"renameat2", EACCES}},
         {"renameat2 clip.MP4", "link clip.MP4", "unlink " + std::string(FakeFolder::kUnfinished)}},
        {{{"renameat2", EPERM}, {"link", EROFS}}, kByPlaceholder},
        {{{"renameat2", EINVAL}, {"link", EPERM}}, kByPlaceholder},
        {{{"renameat2", EINVAL}, {"link", EOPNOTSUPP}}, kByPlaceholder},
        {{{"renameat2", EINVAL}, {"link", EMLINK}}, kByPlaceholder},
    };
    for (const auto& c : cases) {
        FakeFolder folder;
        folder.refused = c.refused;
        const FinalName taken = folder.Take("clip.MP4");
        EXPECT_EQ(taken.name, "clip.MP4");
        EXPECT_FALSE(taken.kept);
        EXPECT_EQ(folder.files, (Files{{"clip.MP4", "the video"}}));
        EXPECT_EQ(folder.calls, c.calls) << c.calls.size();
    }
}

// Only a taken name moves on to the next name, and a way that failed is not tried again.
TEST(FinalNameWays, ATakenNameMovesOnInTheWayThatWorks) {
    for (const char* way : {"renameat2", "link", "create"}) {
        FakeFolder folder;
        if (way != std::string("renameat2")) {
            folder.refused["renameat2"] = EPERM;
        }
        if (way == std::string("create")) {
            folder.refused["link"] = EROFS;
        }
        folder.files["clip.MP4"] = "a person's file";
        folder.files["clip_(new).MP4"] = "another video";
        const FinalName taken = folder.Take("clip.MP4");
        EXPECT_EQ(taken.name, "clip_(new_1).MP4") << way;
        EXPECT_EQ(folder.files, (Files{{"clip.MP4", "a person's file"},
                                       {"clip_(new).MP4", "another video"},
                                       {"clip_(new_1).MP4", "the video"}}))
            << way;
        const auto tries = std::count_if(
            folder.calls.begin(), folder.calls.end(),
            [&](const std::string& call) { return call.starts_with(std::string(way) + " "); });
        EXPECT_EQ(tries, 3) << way;
        if (way != std::string("renameat2")) {
            EXPECT_EQ(std::count(folder.calls.begin(), folder.calls.end(), "renameat2 clip.MP4"),
                      1);
        }
    }
}

// The name or its folder is the problem: no later way and no later name is tried, and the
// complete video stays under its visible kept name when that can be taken.
TEST(FinalNameWays, ANameOrFolderErrorEndsTheTries) {
    for (const char* way : {"renameat2", "link", "create", "rename"}) {
        for (const int error : {ENOENT, ENOTDIR, ENAMETOOLONG, ENOSPC, EDQUOT}) {
            FakeFolder folder;
            if (way != std::string("renameat2")) {
                folder.refused["renameat2"] = EINVAL;
            }
            if (way == std::string("create") || way == std::string("rename")) {
                folder.refused["link"] = EPERM;
            }
            folder.refused[way] = error;
            const FinalName taken = folder.Take("clip.MP4");
            EXPECT_TRUE(taken.name.empty()) << way << " " << error;
            EXPECT_EQ(taken.error, error) << way;
            // Only the name itself and the kept name were tried.
            for (const std::string& call : folder.calls) {
                EXPECT_EQ(call.find("_(new"), std::string::npos) << way << ": " << call;
            }
            EXPECT_EQ(folder.files, (Files{{FakeFolder::kUnfinished, "the video"}})) << way;
        }
    }
}

TEST(FinalNameWays, ThePlaceholderIsRemovedWhenTheRenameFails) {
    FakeFolder folder;
    folder.refused = {{"renameat2", ENOSYS}, {"link", EPERM}, {"rename", EACCES}};
    const FinalName taken = folder.Take("clip.MP4");
    EXPECT_TRUE(taken.name.empty());
    EXPECT_EQ(taken.error, EACCES);
    EXPECT_EQ(folder.files, (Files{{FakeFolder::kUnfinished, "the video"}}));
    EXPECT_EQ(folder.calls,
              (std::vector<std::string>{
                  "renameat2 clip.MP4", "link clip.MP4", "note clip.MP4", "create clip.MP4",
                  "rename clip.MP4", "unlink clip.MP4", "unlink " + std::string(FakeFolder::kNote),
                  "note clip.0123abcd.MP4", "create clip.0123abcd.MP4", "rename clip.0123abcd.MP4",
                  "unlink clip.0123abcd.MP4", "unlink " + std::string(FakeFolder::kNote)}));
}

// A video that cannot take any of its names is kept whole, visible, when that name can be taken.
TEST(FinalNameWays, AVideoWithoutItsNamesIsKeptVisible) {
    {
        FakeFolder folder;
        folder.files["c.MP4"] = "";
        for (int index = 1; index < kOutputNameChoices; ++index) {
            folder.files[OutputNameChoice("c.MP4", index)] = "";
        }
        const FinalName taken = folder.Take("c.MP4");
        EXPECT_EQ(taken.name, "clip.0123abcd.MP4");
        EXPECT_TRUE(taken.kept);
        EXPECT_EQ(taken.error, EEXIST);
        EXPECT_EQ(folder.files["clip.0123abcd.MP4"], "the video");
        EXPECT_EQ(folder.files.count(FakeFolder::kUnfinished), 0U);
    }
    {
        // A name at the folder's limit is taken; its numbered names are longer.
        FakeFolder folder;
        const std::string name = std::string(251, 'n') + ".MP4";
        folder.files[name] = "a person's file";
        const FinalName taken = folder.Take(name);
        EXPECT_EQ(taken.name, "clip.0123abcd.MP4");
        EXPECT_TRUE(taken.kept);
        EXPECT_EQ(taken.error, ENAMETOOLONG);
        FakeFolder free;
        EXPECT_EQ(free.Take(name).name, name);
    }
}

TEST(FinalNameWays, HiddenAndKeptNamesKeepWithinTheLimit) {
    std::string accents;
    for (int i = 0; i < 120; ++i) {
        accents += "\xc3\xa9";  // two bytes each
    }
    const struct {
        std::string output;
        std::size_t limit;
    } cases[] = {
        {"clip.MP4", 255},
        {std::string(255 - 4, 'n') + ".MP4", 255},
        {std::string(240 - 4, 'n') + ".MP4", 255},
        {"n" + accents + ".MP4", 255},
        {std::string(100, 'n') + ".MP4", 60},
    };
    for (const auto& c : cases) {
        const std::string hidden =
            detail::UnfinishedNameBeside(std::filesystem::path("/out") / c.output, c.limit)
                .filename()
                .string();
        EXPECT_LE(hidden.size(), c.limit) << c.output;
        EXPECT_TRUE(hidden.starts_with(".") && hidden.ends_with(".part")) << hidden;
        const std::string kept = detail::KeptNameOf(hidden, c.output, c.limit);
        EXPECT_LE(kept.size(), c.limit) << c.output;
        EXPECT_TRUE(kept.ends_with(".MP4")) << kept;
        EXPECT_FALSE(kept.starts_with(".")) << kept;
        // Nothing is cut inside a character, and the output's name is kept as far as it fits.
        for (const std::string& name : {hidden, kept}) {
            for (std::size_t at = 0; at < name.size(); ++at) {
                EXPECT_EQ(name[at] == '\xc3', at + 1 < name.size() && name[at + 1] == '\xa9')
                    << name;
            }
        }
        const std::string named = hidden.substr(1, hidden.size() - 15);
        EXPECT_TRUE(c.output.starts_with(named)) << hidden;
        EXPECT_EQ(named == c.output, c.output.size() + 15 <= c.limit) << hidden;
    }
    EXPECT_EQ(detail::KeptNameOf(".clip.MP4.0123abcd.part", "clip.MP4", 255), "clip.0123abcd.MP4");
}

// The real calls on a real folder.
class FinalNameHere : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = testing::MakeTempFolder("final name");
        unfinished = folder / FakeFolder::kUnfinished;
        Write(unfinished, "the video");
        held = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
    }
    void TearDown() override { ::close(held); }
    FinalName Take(const std::string& output) {
        return TakeFinalName(detail::SystemNamingCalls(), held, FakeFolder::kUnfinished, output,
                             "clip.0123abcd.MP4");
    }

    std::filesystem::path folder;
    std::filesystem::path unfinished;
    int held = -1;
};

// A file, a folder or a link (even one that leads nowhere) that has the name by the end keeps
// it; the video takes the next free choice of the name it was given.
TEST_F(FinalNameHere, ATakenNameIsLeftAndTheNextFreeOneTaken) {
    EXPECT_EQ(Take("clip.MP4").name, "clip.MP4");
    EXPECT_EQ(Names(folder), std::vector<std::string>({"clip.MP4"}));

    Write(unfinished, "the next video");
    std::filesystem::create_directory(folder / "clip_(new).MP4");
    std::filesystem::create_symlink(folder / "nowhere", folder / "clip_(new_1).MP4");
    EXPECT_EQ(Take("clip.MP4").name, "clip_(new_2).MP4");
    EXPECT_EQ(ContentOf(folder / "clip_(new_2).MP4"), "the next video");
    EXPECT_EQ(ContentOf(folder / "clip.MP4"), "the video");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "clip_(new).MP4"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "clip_(new_1).MP4"));
}

// A name the program chose because it was free, a GIF's name that looks like a numbered one
// included, is a name of its own: its next choice is the one the program would have chosen.
TEST_F(FinalNameHere, AGivenNameIsNeverReadAsAnotherNamesChoice) {
    Write(folder / "x_(new_9999).MP4", "taken meanwhile");
    const FinalName taken = Take("x_(new_9999).MP4");
    EXPECT_EQ(taken.name, "x_(new_9999)_(new).MP4");
    EXPECT_FALSE(taken.kept);
    EXPECT_EQ(ContentOf(folder / "x_(new_9999)_(new).MP4"), "the video");
}

// The output folder renamed while the video is written: the video is finished in it, under its
// name, and nothing hidden is left there; a run that fails leaves nothing in it either.
TEST(OutputSinkFolder, ARenamedFolderGetsTheVideoAndKeepsNothingHidden) {
    const std::filesystem::path root = testing::MakeTempFolder("renamed folder");
    for (const bool commit : {true, false}) {
        const std::filesystem::path given = root / "out";
        const std::filesystem::path moved = root / "moved";
        std::filesystem::create_directory(given);
        const std::filesystem::path output = given / "clip.MP4";
        {
            auto sink = detail::OutputSink::Create(detail::UnfinishedNameBeside(output, 255), -1);
            ASSERT_TRUE(sink);
            avio_write(sink.value()->io(), reinterpret_cast<const unsigned char*>("video"), 5);
            std::filesystem::rename(given, moved);
            if (commit) {
                const detail::CommittedVideo video = sink.value()->Commit(output);
                EXPECT_FALSE(video.kept);
                EXPECT_EQ(video.written, moved / "clip.MP4");
            }
        }
        EXPECT_EQ(Names(moved),
                  commit ? std::vector<std::string>{"clip.MP4"} : std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(given));
        if (commit) {
            EXPECT_EQ(ContentOf(moved / "clip.MP4"), "video");
        }
        std::filesystem::remove_all(moved);
    }
}

TEST(OutputSinkFolder, AFolderGoneLeavesNoVideo) {
    const std::filesystem::path root = testing::MakeTempFolder("gone folder");
    const std::filesystem::path output = root / "out" / "clip.MP4";
    std::filesystem::create_directory(root / "out");
    const std::filesystem::path unfinished = detail::UnfinishedNameBeside(output, 255);
    auto sink = detail::OutputSink::Create(unfinished, -1);
    ASSERT_TRUE(sink);
    std::filesystem::remove(unfinished);
    std::filesystem::remove(root / "out");
    const detail::CommittedVideo video = sink.value()->Commit(output);
    EXPECT_TRUE(video.written.empty());
    EXPECT_EQ(video.error, ENOENT);
}

}  // namespace
}  // namespace encoder
