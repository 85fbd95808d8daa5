// Entry point of every test program: each process gets a registry folder of its own, so
// tests never touch the user's registry and parallel test processes never share one, and
// finds the program folder and the shared test data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateRegistry : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quarvo-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir_ = pattern;
        setenv("COMLITE_REGISTRY_DIR", dir_.c_str(), 1);
        setenv("QUARVO_TEST_TMPDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

  private:
    std::string dir_;
};

}  // namespace

// Fontconfig keeps a few allocations of its configuration until the process ends, and so does
// the D-Bus library that Qt's desktop integration loads; widget tests never tear their
// application down, so the leak checker would report them. The sanitizer runtime looks the
// function up by name, so it must stay visible.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus-1\n";
}

// LeakSanitizer finds the threads to check through /proc, and the sanitizers read their
// options from it: a test run where /proc is not mounted (the program tested as it runs in a
// sandbox) checks no leaks rather than failing at its exit.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options();

extern "C" const char* __lsan_default_options() {
    return ::access("/proc/self", F_OK) == 0 ? "" : "detect_leaks=0";
}

int main(int argc, char** argv) {
    // Values the environment already has win, so a run can point elsewhere.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUARVO_BIN_DIR", QUARVO_BIN_DIR, 0);
    setenv("QUARVO_TESTDATA_DIR", QUARVO_TESTDATA_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PrivateRegistry);
    return RUN_ALL_TESTS();
}
