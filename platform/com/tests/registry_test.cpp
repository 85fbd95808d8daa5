/*
 * Tests the registry that keeps each root, HKEY_CURRENT_USER and HKEY_CLASSES_ROOT, in its own
 * text file under reg::folder(). It is reached both through the Reg*A functions with handles and
 * through the com::registry helpers. Values are cached in memory, and reg::discardCache makes the
 * next access read the files, which is how tests prove that data reached disk. Later tests fork
 * processes to check damaged files, killed writers, folder permissions and concurrent writers.
 */
#include "comlite/registry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace reg = com::registry;
using Names = std::vector<std::string>;

// Every registry file must start with this line; the damage cases build on it.
constexpr std::string_view kHeader = "COM-lite Registry Version 1\n";

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates and rewrites the file in its existing inode, unlike replaceText.
void writeText(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// Replaces the file through a new inode, as another process writing it would.
void replaceText(const fs::path& file, std::string_view text) {
    const fs::path temporary = file.string() + ".new";
    writeText(temporary, text);
    fs::rename(temporary, file);
}

// Keeps only the permission bits, so results compare directly with 0700 or 0600.
mode_t permissions(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets (or with null, removes) an environment variable for the life of the object.
class EnvOverride {
  public:
    // The old value is kept only if one was set, so the destructor either restores it or removes
    // the variable again. name_ keeps only the pointer, so the name must outlive the object; the
    // tests pass literals.
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvOverride() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The raw bytes of a value as RegQueryValueExA returns them.
std::string queryBytes(HKEY key, const char* name, DWORD* type = nullptr) {
    // Asks for the size first with a null buffer, then reads exactly that many bytes. A missing
    // value returns a marker no test expects as data.
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) {
        return "<missing>";
    }
    std::string bytes(size, '\0');
    EXPECT_EQ(
        RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(bytes.data()), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(size, bytes.size());
    return bytes;
}

LONG setBytes(HKEY key, const char* name, DWORD type, std::string_view bytes) {
    return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

class Registry : public ::testing::Test {
  protected:
    // Both roots' files and their .corrupt copies are removed and the cache is dropped, so no test
    // sees data from an earlier one.
    void SetUp() override {
        for (const char* name : {"current_user.reg", "classes_root.reg", "current_user.reg.corrupt",
                                 "classes_root.reg.corrupt"}) {
            fs::remove(reg::folder() / name);
        }
        reg::discardCache();
    }
    static fs::path userFile() { return reg::folder() / "current_user.reg"; }
};

TEST_F(Registry, CreateSetQueryDeleteWithSizeProtocol) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Corvalent\\Tessaly", &key),
              ERROR_SUCCESS);
    const std::string path = "/home/user/Videos/";
    // Writing path.size() + 1 bytes stores the terminating NUL, so this 18-character path has size
    // 19.
    ASSERT_EQ(setBytes(key, "InputPath", REG_SZ, std::string_view(path.c_str(), path.size() + 1)),
              ERROR_SUCCESS);

    DWORD type = REG_NONE;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "InputPath", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD{REG_SZ});
    EXPECT_EQ(size, path.size() + 1);

    char small[4] = {'x', 'x', 'x', 'x'};
    // A 4-byte buffer is too small: the call reports ERROR_MORE_DATA and the needed 19, and leaves
    // the buffer untouched.
    size = sizeof small;
    EXPECT_EQ(
        RegQueryValueExA(key, "InputPath", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, path.size() + 1);
    EXPECT_EQ(std::string(small, 4), "xxxx");

    std::vector<char> exact(path.size() + 1, 'x');
    size = static_cast<DWORD>(exact.size());
    EXPECT_EQ(RegQueryValueExA(key, "InputPath", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(exact.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(exact.data()), path);
    // A buffer without a size pointer is refused.
    EXPECT_EQ(RegQueryValueExA(key, "InputPath", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(exact.data()), nullptr),
              ERROR_INVALID_PARAMETER);

    EXPECT_EQ(RegDeleteValueA(key, "InputPath"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "InputPath", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "InputPath"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The handle is set to a non-null value first, so the test sees that the failed open clears
    // it.
    HKEY missing = reinterpret_cast<HKEY>(&size);
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Nobody", &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\MixedCase", &key), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(key, "Name", REG_SZ, "first"), ERROR_SUCCESS);
    // The differently cased name replaces the value, but the file keeps the first spelling,
    // "Name".
    ASSERT_EQ(setBytes(key, "NAME", REG_SZ, "second"), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY other = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase", &other), ERROR_SUCCESS);
    // String values come back with one terminating NUL, hence 7 bytes for "second".
    EXPECT_EQ(queryBytes(other, "name"), std::string("second", 7));
    RegCloseKey(other);

    ASSERT_TRUE(reg::createKey(HKEY_CURRENT_USER, "software\\Other"));
    // subkeys lists children in their first spelling; "software\\Other" joined the existing
    // Software key.
    EXPECT_EQ(reg::subkeys(HKEY_CURRENT_USER, ""), Names{"Software"});
    EXPECT_EQ(reg::subkeys(HKEY_CURRENT_USER, "SOFTWARE"), (Names{"MixedCase", "Other"}));
    reg::discardCache();
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "software\\MIXEDCASE", "nAmE"), "second");
    EXPECT_NE(readText(userFile()).find("\"Name\"=\"second\""), std::string::npos);
}

TEST_F(Registry, StringsReadBackWithOneTerminatingNul) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Nul", &key), ERROR_SUCCESS);
    struct Case {
        const char* name;
        std::string written;
        std::string read;
        std::string text;  // what getString gives
    };
    // The table traces the rule. Bytes that do not end in NUL get one added, so empty data becomes
    // a single NUL. Bytes already ending in NUL are kept as they are. getString stops at the first
    // NUL.
    const Case cases[] = {
        {"withNul", std::string("C:\\dir\\\0", 8), std::string("C:\\dir\\\0", 8), "C:\\dir\\"},
        {"withoutNul", "C:\\dir\\", std::string("C:\\dir\\\0", 8), "C:\\dir\\"},
        {"empty", "", std::string("\0", 1), ""},
        {"inner", std::string("a\0b\0", 4), std::string("a\0b\0", 4), "a"},
        {"twoNuls", std::string("ab\0\0", 4), std::string("ab\0\0", 4), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setBytes(key, c.name, REG_SZ, c.written), ERROR_SUCCESS);
    }
    // Dropping the cache makes the reads below come from the file.
    reg::discardCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD type = REG_NONE;
        EXPECT_EQ(queryBytes(key, c.name, &type), c.read);
        EXPECT_EQ(type, DWORD{REG_SZ});
        EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Nul", c.name), c.text);
    }
    RegCloseKey(key);
}

TEST_F(Registry, DwordValuesAndRefusedWrites) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Numbers", &key), ERROR_SUCCESS);
    const BYTE ten[4] = {0x0A, 0, 0, 0};
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, ten, 4), ERROR_SUCCESS);
    DWORD type = REG_NONE;
    // REG_DWORD data is 4 little-endian bytes, so 0x0A reads back as 10. getString refuses a value
    // of another type.
    EXPECT_EQ(queryBytes(key, "Count", &type), std::string("\x0A\0\0\0", 4));
    EXPECT_EQ(type, DWORD{REG_DWORD});
    EXPECT_EQ(reg::getDword(HKEY_CURRENT_USER, "Numbers", "Count"), 10u);
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Numbers", "Count"), std::nullopt);
    ASSERT_TRUE(reg::setDword(HKEY_CURRENT_USER, "Numbers", "Max", 0xFFFFFFFFu));
    EXPECT_EQ(reg::getDword(HKEY_CURRENT_USER, "Numbers", "Max"), 0xFFFFFFFFu);

    // Also refused: a dword of 3 bytes, type 3, null data, a key name with a newline, and a
    // 256-character name.
    EXPECT_EQ(RegSetValueExA(key, "Short", 0, REG_DWORD, ten, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "Binary", 0, 3, ten, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "Null", 0, REG_SZ, nullptr, 4), ERROR_INVALID_PARAMETER);
    HKEY bad = nullptr;
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Bad\nName", &bad), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), &bad),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(bad, nullptr);
    RegCloseKey(key);
}

TEST_F(Registry, KeyDeletionRefusesSubkeysAndTreeDeletionTakesAll) {
    // setString creates the missing keys along the path.
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Tree\\Branch\\Leaf", "v", "1"));
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Tree\\Branch", "v", "2"));

    // A key with subkeys cannot be deleted on its own, and neither can the root.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Branch"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(reg::keyExists(HKEY_CURRENT_USER, "Tree\\Branch\\Leaf"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Branch\\Leaf"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Branch"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Branch"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);

    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Tree\\A\\B\\C", "v", "1"));
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Tree\\Keep", "v", "1"));
    // Tree deletion matches "tree\\a" ignoring case and removes A with B and C, leaving Keep.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "tree\\a"), ERROR_SUCCESS);
    EXPECT_EQ(reg::subkeys(HKEY_CURRENT_USER, "Tree"), Names{"Keep"});
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Tree\\A"), ERROR_FILE_NOT_FOUND);

    // A null sub key empties the key but keeps it.
    HKEY tree = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Tree", &tree), ERROR_SUCCESS);
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Tree", "own", "1"));
    EXPECT_EQ(RegDeleteTreeA(tree, nullptr), ERROR_SUCCESS);
    // Both the key's own value and its subkeys are gone, and the open handle stays usable.
    EXPECT_TRUE(reg::keyExists(HKEY_CURRENT_USER, "Tree"));
    EXPECT_TRUE(reg::subkeys(HKEY_CURRENT_USER, "Tree").empty());
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Tree", "own"), std::nullopt);

    // The handle of a deleted key no longer reaches anything.
    EXPECT_TRUE(reg::deleteTree(HKEY_CURRENT_USER, "Tree"));
    EXPECT_EQ(setBytes(tree, "v", REG_SZ, "x"), ERROR_KEY_DELETED);
    EXPECT_FALSE(reg::keyExists(HKEY_CURRENT_USER, "Tree"));
    // Closing the handle of a deleted key still succeeds.
    EXPECT_EQ(RegCloseKey(tree), ERROR_SUCCESS);

    // Deleting an absent tree counts as success; deleting the root does not.
    EXPECT_TRUE(reg::deleteTree(HKEY_CURRENT_USER, "Absent"));
    EXPECT_FALSE(reg::deleteTree(HKEY_CURRENT_USER, ""));
}

TEST_F(Registry, EnumeratesSubkeysInOrder) {
    for (const char* name : {"beta", "Alpha", "gamma"}) {
        // These keys go to the other root and its own file.
        ASSERT_TRUE(reg::createKey(HKEY_CLASSES_ROOT, std::string("Enum\\") + name));
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Enum", &key), ERROR_SUCCESS);
    char name[16];
    Names seen;
    DWORD index = 0;
    LONG status = ERROR_SUCCESS;
    // Keys come in alphabetical order ignoring case, Alpha before beta, and the loop ends at
    // ERROR_NO_MORE_ITEMS.
    while ((status = RegEnumKeyA(key, index++, name, sizeof name)) == ERROR_SUCCESS) {
        seen.emplace_back(name);
    }
    EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(seen, (Names{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(RegEnumKeyA(key, 0, name, 5), ERROR_MORE_DATA);  // "Alpha" needs 6
    EXPECT_EQ(RegEnumKeyA(key, 0, name, 6), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, HandlesAreCheckedAndRootsNeverClosed) {
    // Closing a root handle is a no-op that may be repeated, so the root stays usable below.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "", "RootValue", "r"));

    HKEY again = nullptr;
    // A null or empty sub key opens the same key again. A null value name addresses the default
    // value, which getString reaches with "".
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, nullptr, &again), ERROR_SUCCESS);
    EXPECT_EQ(queryBytes(again, "RootValue"), std::string("r\0", 2));
    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKeyA(again, "Child", &child), ERROR_SUCCESS);
    HKEY same = nullptr;
    ASSERT_EQ(RegOpenKeyA(child, "", &same), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(same, nullptr, REG_SZ, "default"), ERROR_SUCCESS);
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Child", ""), "default");
    EXPECT_EQ(reg::getString(child, "", ""), "default");

    for (HKEY key : {again, child, same}) {
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    // A handle closed once is invalid afterwards, as are null and a pointer that was never a key.
    // The closed child handle cannot open keys either.
    EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    int notAKey = 0;
    EXPECT_EQ(setBytes(reinterpret_cast<HKEY>(&notAKey), "v", REG_SZ, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyA(child, "Child", &again), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, FileIsReadableText) {
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Software\\Test", "", "default"));
    ASSERT_TRUE(reg::setDword(HKEY_CURRENT_USER, "Software\\Test", "Count", 10));
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Software\\Test", "Path", "C:\\dir\\"));
    // Every key, including the root and the intermediate Software, gets a bracketed section
    // followed by a blank line. The default value is written as @, a dword as eight lower-case hex
    // digits, and backslashes are doubled.
    EXPECT_EQ(readText(userFile()),
              "COM-lite Registry Version 1\n"
              "\n"
              "[HKEY_CURRENT_USER]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Test]\n"
              "@=\"default\"\n"
              "\"Count\"=dword:0000000a\n"
              "\"Path\"=\"C:\\\\dir\\\\\"\n"
              "\n");
}

TEST_F(Registry, ValuesSurviveAFreshCacheAndOutsideEdits) {
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Keep", "Name", "value"));
    ASSERT_TRUE(reg::setDword(HKEY_CURRENT_USER, "Keep", "Number", 7));
    reg::discardCache();
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Keep", "Name"), "value");
    EXPECT_EQ(reg::getDword(HKEY_CURRENT_USER, "Keep", "Number"), 7u);

    // Another writer replaces the file in place (same inode); the cache notices.
    writeText(userFile(),
              "COM-lite Registry Version 1\r\n"
              "; edited by hand\r\n"
              "[HKEY_CURRENT_USER\\Keep]\r\n"
              "\"Name\"=\"edited\"\r\n"
              "\"Number\"=dword:A\r\n");
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Keep", "Name"), "edited");
    EXPECT_EQ(reg::getDword(HKEY_CURRENT_USER, "Keep", "Number"), 10u);
}

TEST_F(Registry, EscapedNamesAndValuesRoundTrip) {
    const std::string tricky =
        "quote\" backslash\\ newline\n cr\r tab\t bell\x07 del\x7F utf8 \xC3\xA9 = @ ] [ end";
    const std::string keyName = "Key \"with\" ]brackets[ \xC3\xA9";
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Escapes\\" + keyName, tricky, tricky));
    // "@" as a quoted name stays separate from the default value "".
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Escapes\\" + keyName, "@", "at"));
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Escapes\\" + keyName, "", "default"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, ("Escapes\\" + keyName).c_str(), &key), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(key, "nul", REG_SZ, std::string("a\0b", 3)), ERROR_SUCCESS);

    reg::discardCache();
    EXPECT_EQ(reg::subkeys(HKEY_CURRENT_USER, "Escapes"), Names{keyName});
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Escapes\\" + keyName, tricky), tricky);
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Escapes\\" + keyName, "@"), "at");
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Escapes\\" + keyName, ""), "default");
    // Data with an inner NUL keeps it and still gains the terminating one.
    EXPECT_EQ(queryBytes(key, "nul"), std::string("a\0b\0", 4));
    RegCloseKey(key);

    // Every value stays on its own line.
    const std::string text = readText(userFile());
    EXPECT_EQ(text.find("newline\n"), std::string::npos);
    // Control bytes are written as \n, \r, \t, or \x with two lower-case hex digits.
    EXPECT_NE(text.find("newline\\n cr\\r tab\\t bell\\x07 del\\x7f"), std::string::npos);
}

TEST_F(Registry, DamagedFileReadsAsEmptyAndIsKeptOnNextWrite) {
    const std::string damaged = std::string(kHeader) +
                                "[HKEY_CURRENT_USER\\Software]\n"
                                "\"broken=\"x\"\n";
    // The value line does not parse, so the whole file counts as damaged.
    writeText(userFile(), damaged);

    testing::internal::CaptureStderr();
    // A damaged file reads as an empty registry, so even Software, whose section is intact, is
    // absent.
    EXPECT_FALSE(reg::keyExists(HKEY_CURRENT_USER, "Software"));
    EXPECT_EQ(reg::subkeys(HKEY_CURRENT_USER, ""), Names{});
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "Fresh", "v", "1"));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find(userFile().string()), std::string::npos) << messages;
    // The three calls report the damage in exactly one stderr line that names the file.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;

    // The first write moves the damaged file aside unchanged, then writes a fresh file that holds
    // only the new key.
    EXPECT_EQ(readText(userFile().string() + ".corrupt"), damaged);
    reg::discardCache();
    EXPECT_EQ(reg::subkeys(HKEY_CURRENT_USER, ""), Names{"Fresh"});
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Fresh", "v"), "1");
}

TEST_F(Registry, EveryKindOfDamageReadsAsEmpty) {
    const std::string section = std::string(kHeader) + "[HKEY_CURRENT_USER\\X]\n";
    // Each text breaks the format in one way. In order: no header, a value outside any section, a
    // section for the other root, a root name with extra letters, and a control byte in a key
    // name. Then an unclosed bracket, an unknown escape, a short escape, an unterminated string,
    // and text after the value. Last come dwords of nine, zero or non-hex digits, an unquoted
    // name, and a name without a value.
    const std::string cases[] = {
        "no header at all\n",
        std::string(kHeader) + "\"v\"=\"value before any section\"\n",
        std::string(kHeader) + "[HKEY_CLASSES_ROOT\\X]\n",
        std::string(kHeader) + "[HKEY_CURRENT_USERX]\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\X\x01Y]\n",
        std::string(kHeader) + "[HKEY_CURRENT_USER\\X\n",
        section + "\"v\"=\"bad \\q escape\"\n",
        section + "\"v\"=\"bad \\x4 escape\"\n",
        section + "\"v\"=\"unterminated\n",
        section + "\"v\"=\"x\" trailing\n",
        section + "\"v\"=dword:123456789\n",
        section + "\"v\"=dword:\n",
        section + "\"v\"=dword:12g4\n",
        section + "v=\"unquoted name\"\n",
        section + "\"v\"\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // Each round replaces the file with a new one, and every round must produce a fresh
        // message.
        replaceText(userFile(), text);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(reg::keyExists(HKEY_CURRENT_USER, "X"));
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    }
}

// Runs body in a child process that may take at most ten seconds; its exit status, or -1
// when it was killed (a hang ends by the alarm).
int runInChild(const std::function<bool()>& body) {
    // The alarm kills a hanging child with SIGALRM, which waitpid reports as not exited, hence -1.
    // _exit keeps the child from running the parent's exit handlers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(10);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

bool isFifo(const fs::path& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a FIFO renamed aside is still seen as a FIFO.
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A FIFO in place of a registry file is a damaged file: read at once as empty, kept aside
// by the next write to its root; the other root's file works on.
TEST_F(Registry, FifoInPlaceOfAFileReadsAsEmptyWithoutWaiting) {
    const fs::path classesFile = reg::folder() / "classes_root.reg";
    // Opening a FIFO for reading blocks until a writer appears, so the check runs in a child where
    // a hang ends as -1.
    ASSERT_EQ(::mkfifo(userFile().c_str(), 0600), 0);
    const int status = runInChild([&] {
        testing::internal::CaptureStderr();
        const bool read = !reg::keyExists(HKEY_CURRENT_USER, "Software") &&
                          reg::subkeys(HKEY_CURRENT_USER, "").empty();
        // Writing the other root must still work while this root's file is damaged.
        const bool otherRoot = reg::setString(HKEY_CLASSES_ROOT, "Other", "v", "1");
        const bool written = reg::setString(HKEY_CURRENT_USER, "Fresh", "v", "2");
        testing::internal::GetCapturedStderr();
        return read && otherRoot && written;
    });
    EXPECT_EQ(status, 0) << "-1: the child waited on the FIFO";
    EXPECT_TRUE(isFifo(userFile().string() + ".corrupt"));
    // The child's writes reached the files, which the parent reads after dropping its cache.
    reg::discardCache();
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Fresh", "v"), "2");
    EXPECT_EQ(reg::getString(HKEY_CLASSES_ROOT, "Other", "v"), "1");
    fs::remove(classesFile);
}

std::vector<std::string> temporaries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(reg::folder())) {
        const std::string name = entry.path().filename().string();
        // Matches the temporary names of both roots, ".tmp-" followed by a random part.
        if (name.find(".tmp-") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

// Writers killed between creating their temporary file and renaming it leave it behind;
// the next writer, holding the folder lock, removes every such file of either root and
// nothing else.
TEST_F(Registry, NextWriterRemovesTheTemporariesOfKilledWriters) {
    const fs::path other = reg::folder() / "current_user.reg.backup";
    for (const char* name : {"current_user.reg.tmp-AbC123", "classes_root.reg.tmp-zz99ZZ"}) {
        writeText(reg::folder() / name, "left by a killed writer");
    }
    writeText(other, "kept");
    // One write removes the planted temporaries of both roots but keeps current_user.reg.backup.
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "After", "v", "x"));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(other));
    fs::remove(other);

    for (int round = 0; round < 20; ++round) {
        int firstWritten[2];
        // The child writes one byte after its first setDword, so the parent kills it only after a
        // write has completed. If the child exits before writing, read returns 0 and the assertion
        // below fails.
        ASSERT_EQ(::pipe(firstWritten), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(firstWritten[0]);
            for (int k = 0;; ++k) {
                reg::setDword(HKEY_CURRENT_USER, "Killed", "n", static_cast<uint32_t>(k));
                if (k == 0 && ::write(firstWritten[1], "w", 1) != 1) {
                    ::_exit(1);
                }
            }
        }
        ::close(firstWritten[1]);
        // Once the writer has written a value, it is killed somewhere in a later write.
        char written = 0;
        const ssize_t got = ::read(firstWritten[0], &written, 1);
        ::close(firstWritten[0]);
        ::usleep(static_cast<useconds_t>(500 * round));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ASSERT_EQ(got, 1) << "the writer wrote nothing";
    }
    reg::discardCache();
    // After a fresh load, a write must clear whatever temporaries the killed writers left. The
    // file must still hold a readable Killed value.
    ASSERT_TRUE(reg::setString(HKEY_CURRENT_USER, "After", "v", "y"));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_TRUE(reg::getDword(HKEY_CURRENT_USER, "Killed", "n").has_value());
}

TEST_F(Registry, FolderAndFilesArePrivate) {
    const fs::path nested = reg::folder() / "modes" / "registry";
    // COMLITE_REGISTRY_DIR replaces the folder; nested is built from the default folder before the
    // override takes effect.
    const EnvOverride env("COMLITE_REGISTRY_DIR", nested.c_str());
    const mode_t oldMask = ::umask(0);  // the registry must not rely on the umask
    const bool written = reg::setString(HKEY_CURRENT_USER, "Software", "v", "x");
    ::umask(oldMask);
    ASSERT_TRUE(written);
    EXPECT_EQ(reg::folder(), nested);
    // With the umask at 0, both created directory levels must still be 0700, and the registry file
    // and registry.lock 0600.
    EXPECT_EQ(permissions(nested.parent_path()), 0700u);
    EXPECT_EQ(permissions(nested), 0700u);
    EXPECT_EQ(permissions(nested / "current_user.reg"), 0600u);
    EXPECT_EQ(permissions(nested / "registry.lock"), 0600u);
    EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Software", "v"), "x");
}

TEST_F(Registry, FolderFollowsTheEnvironment) {
    // The override is removed so that the folder comes from XDG_CONFIG_HOME or HOME.
    const EnvOverride noOverride("COMLITE_REGISTRY_DIR", nullptr);
    const EnvOverride home("HOME", "/home/someone");
    {
        const EnvOverride xdg("XDG_CONFIG_HOME", "/xdg/config");
        // An absolute XDG_CONFIG_HOME gives its comlite subfolder; otherwise HOME/.config/comlite
        // is used.
        EXPECT_EQ(reg::folder(), fs::path("/xdg/config/comlite"));
    }
    {
        const EnvOverride xdg("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
        EXPECT_EQ(reg::folder(), fs::path("/home/someone/.config/comlite"));
    }
    const EnvOverride xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(reg::folder(), fs::path("/home/someone/.config/comlite"));
}

TEST_F(Registry, ConcurrentProcessesLoseNoChanges) {
    // Each child creates 25 keys of its own and adds 25 values to the shared key, so a lost update
    // would drop a key or a Shared value. 4 * 25 keys plus Shared gives 101 subkeys.
    constexpr int kProcesses = 4;
    constexpr int kKeysEach = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < kKeysEach; ++k) {
                const std::string id = "P" + std::to_string(p) + "K" + std::to_string(k);
                // ok comes last in the && so that a failure does not skip the remaining writes.
                ok = reg::setDword(HKEY_CURRENT_USER, "Concurrent\\" + id, "n",
                                   static_cast<uint32_t>(k)) &&
                     ok;
                ok = reg::setString(HKEY_CURRENT_USER, "Concurrent\\Shared", id, id) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that crashed, or whose writes failed, fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    reg::discardCache();
    EXPECT_EQ(reg::subkeys(HKEY_CURRENT_USER, "Concurrent").size(),
              size_t{kProcesses * kKeysEach + 1});
    for (int p = 0; p < kProcesses; ++p) {
        for (int k = 0; k < kKeysEach; ++k) {
            const std::string id = "P" + std::to_string(p) + "K" + std::to_string(k);
            EXPECT_EQ(reg::getDword(HKEY_CURRENT_USER, "Concurrent\\" + id, "n"),
                      static_cast<uint32_t>(k));
            EXPECT_EQ(reg::getString(HKEY_CURRENT_USER, "Concurrent\\Shared", id), id);
        }
    }
}

}  // namespace
