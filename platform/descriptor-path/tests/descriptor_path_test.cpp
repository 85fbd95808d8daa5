// Descriptor paths: which paths name a descriptor, and the file operations through them.
#include "descriptor_path/descriptor_path.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using descriptor_path::Locate;
using descriptor_path::Location;
using descriptor_path::Make;

TEST(DescriptorPathTest, OnlyTheFormsOfProcNameADescriptor) {
    const struct {
        const char* path;
        Location expected;  // a folder of AT_FDCWD keeps the path as its name
    } cases[] = {
        {"/proc/self/fd/7", {7, ""}},
        {"/proc/self/fd/0", {0, ""}},
        {"/proc/self/fd/7/12.bmp", {7, "12.bmp"}},
        {"/proc/self/fd/7/sub/12.bmp", {7, "sub/12.bmp"}},
        {"/proc/self/fd/7/", {7, "."}},
        {"/proc/self/fd/7//12.bmp", {7, "12.bmp"}},  // never the absolute "/12.bmp"
        {"/proc/self/fd/07", {AT_FDCWD, "/proc/self/fd/07"}},
        {"/proc/self/fd/-1", {AT_FDCWD, "/proc/self/fd/-1"}},
        {"/proc/self/fd/+7", {AT_FDCWD, "/proc/self/fd/+7"}},
        {"/proc/self/fd/7a", {AT_FDCWD, "/proc/self/fd/7a"}},
        {"/proc/self/fd/", {AT_FDCWD, "/proc/self/fd/"}},
        {"/proc/self/fd/99999999999", {AT_FDCWD, "/proc/self/fd/99999999999"}},
        {"/proc/1/fd/7", {AT_FDCWD, "/proc/1/fd/7"}},
        {"/tmp/run/7.bmp", {AT_FDCWD, "/tmp/run/7.bmp"}},
        {"7.bmp", {AT_FDCWD, "7.bmp"}},
        {"", {AT_FDCWD, ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Locate(c.path), c.expected) << c.path;
    }
    EXPECT_EQ(Make(7), "/proc/self/fd/7");
    EXPECT_EQ(Make(7, "12.bmp"), "/proc/self/fd/7/12.bmp");
}

class DescriptorPathFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folderPath = std::string(std::getenv("QUARVO_TEST_TMPDIR")) + "/descriptor-path";
        std::filesystem::create_directory(folderPath);
        folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
    }
    void TearDown() override {
        ::close(folder);
        std::filesystem::remove_all(folderPath);
    }
    std::string folderPath;
    int folder = -1;
};

// The file open as a descriptor reads whole from its start, wherever the descriptor's offset
// stands, and only for reading; not following links refuses it, as it refuses /proc's link.
TEST_F(DescriptorPathFilesTest, ADescriptorsOwnFileReadsFromItsStart) {
    const std::string text = "GIF89a and the rest";
    const int file = ::openat(folder, "held.gif", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    const std::string path = Make(file);

    const int reader = descriptor_path::Open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string bytes(64, '\0');
    const ssize_t got = descriptor_path::ReadAt(reader, bytes.data(), bytes.size(), 0);
    EXPECT_EQ(bytes.substr(0, got > 0 ? static_cast<size_t>(got) : 0), text);
    ::close(reader);

    struct stat info {};
    ASSERT_EQ(descriptor_path::Stat(path, &info), 0);
    EXPECT_EQ(info.st_size, static_cast<off_t>(text.size()));
    // Each call's error, taken before the next call: a braced list runs them in order.
    const auto errorOf = [](int result) { return result < 0 ? errno : 0; };
    const struct {
        const char* what;
        int error;
        int expected;
    } refusals[] = {
        {"open not following links", errorOf(descriptor_path::Open(path, O_RDONLY | O_NOFOLLOW)),
         ELOOP},
        {"lstat", errorOf(descriptor_path::Stat(path, &info, AT_SYMLINK_NOFOLLOW)), ELOOP},
        {"open for writing", errorOf(descriptor_path::Open(path, O_WRONLY)), EINVAL},
        {"open truncating", errorOf(descriptor_path::Open(path, O_RDONLY | O_TRUNC)), EINVAL},
        {"a closed descriptor", errorOf(descriptor_path::Open(Make(9999), O_RDONLY)), ENOENT},
        {"a name in a closed descriptor",
         errorOf(descriptor_path::Stat(Make(9999, "1.bmp"), &info)), ENOENT},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(r.error, r.expected) << r.what;
    }
    ::close(file);
}

// A name in a folder open as a descriptor is created, found, renamed and removed in that
// folder, and is the very file that /proc names where /proc is mounted.
TEST_F(DescriptorPathFilesTest, ANameInAHeldFolderIsThatFolderEntry) {
    const int made = descriptor_path::Open(Make(folder, ".tmp"), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(made, 0);
    ::close(made);
    ASSERT_EQ(descriptor_path::Rename(Make(folder, ".tmp"), Make(folder, "1.bmp")), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(folderPath + "/1.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folderPath + "/.tmp"));

    struct stat ours {};
    ASSERT_EQ(descriptor_path::Stat(Make(folder, "1.bmp"), &ours, AT_SYMLINK_NOFOLLOW), 0);
    struct stat named {};
    ASSERT_EQ(::stat((folderPath + "/1.bmp").c_str(), &named), 0);
    EXPECT_EQ(ours.st_ino, named.st_ino);
    if (std::filesystem::exists("/proc/self/fd")) {
        struct stat throughProc {};
        ASSERT_EQ(::stat(Make(folder, "1.bmp").c_str(), &throughProc), 0);
        EXPECT_EQ(ours.st_ino, throughProc.st_ino);
    }

    EXPECT_EQ(descriptor_path::Unlink(Make(folder, "1.bmp")), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folderPath));
}

}  // namespace
