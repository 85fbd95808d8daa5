// File-backed registry with two roots, HKEY_CLASSES_ROOT and HKEY_CURRENT_USER.
//
// Each root is one text file in the user's registry folder, in a form close to a .reg file:
//
//     COM-lite Registry Version 1
//
//     [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]
//     @="/opt/plumrose/QuarvoImagePaint.so"
//     "ThreadingModel"="Apartment"
//     "Count"=dword:0000000a
//
// Reads go through an in-process cache that is reloaded whenever the file's identity
// (inode, size, times) changes. Every change takes an exclusive flock on the folder's lock
// file, reloads the file, applies the change and replaces the file through a temporary file
// that is fsynced and renamed over it, so concurrent processes never lose each other's
// changes and a crash never leaves a half-written file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "comlite/comlite.h"
#include "comlite/registry.hpp"
#include "comlite/xdg.hpp"

// An open key: the root it belongs to and the key names below that root.
struct HKEY__ {
    // 0 for HKEY_CLASSES_ROOT and 1 for HKEY_CURRENT_USER, as resolve assigns them.
    size_t root;
    // Names from the root down, as appendPath split them. The key they name may since have been
    // removed.
    std::vector<std::string> path;
};

namespace com::registry {

namespace {

constexpr size_t kRootCount = 2;
// The longest key name, in bytes, that validKeyName accepts.
constexpr size_t kMaxKeyNameLength = 255;
// The deepest path appendPath builds; a deeper path makes the whole lookup fail.
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxValueNameLength = 16383;
// RegSetValueExA accepts data up to this many bytes, while text that is stored or parsed must stay
// below it.
constexpr size_t kMaxValueSize = size_t{1} << 20;
// Larger files count as damaged and are not read.
constexpr off_t kMaxFileSize = off_t{64} << 20;
constexpr std::string_view kFileHeader = "COM-lite Registry Version 1";
constexpr const char* kLockFileName = "registry.lock";

// Any index other than 0 names HKEY_CURRENT_USER. Callers only pass indices below kRootCount.
constexpr std::string_view rootName(size_t root) {
    return root == 0 ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER";
}

constexpr const char* kRootFiles[kRootCount] = {"classes_root.reg", "current_user.reg"};

// Indexes kRootFiles directly, so root must be below kRootCount.
constexpr const char* rootFileName(size_t root) {
    return kRootFiles[root];
}

// ---- names and the key tree -------------------------------------------------------------

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Orders names by their bytes after ASCII lowering, so a map using it holds names that differ only
// in ASCII case as one entry, keeping the spelling inserted first. is_transparent lets find take a
// string_view without building a string.
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) {
                                                return static_cast<unsigned char>(lowerAscii(x)) <
                                                       static_cast<unsigned char>(lowerAscii(y));
                                            });
    }
};

// A REG_SZ value keeps its text without the terminating NUL; readers get the NUL back.
struct Value {
    // REG_SZ uses text and REG_DWORD uses number. operator== compares all three fields, which lets
    // storeValue skip writes that change nothing.
    DWORD type = REG_SZ;
    std::string text;
    uint32_t number = 0;
    bool operator==(const Value&) const = default;
};

// Each key owns its subkeys, so erasing one frees its whole subtree.
struct Key {
    std::map<std::string, Value, CaseInsensitiveLess> values;
    std::map<std::string, std::unique_ptr<Key>, CaseInsensitiveLess> subkeys;
};

using KeyPath = std::vector<std::string>;

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x00 to 0x1F and DEL count as control. Bytes from 0x80 up do not, so UTF-8 names pass.
    return byte < 0x20 || byte == 0x7F;
}

// A key name must be 1 to 255 bytes with no control bytes. Backslashes never reach this check
// because appendPath splits on them.
bool validKeyName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxKeyNameLength &&
           std::none_of(name.begin(), name.end(), isControl);
}

bool validValueName(std::string_view name) {
    return name.size() <= kMaxValueNameLength;
}

// Appends the backslash-separated names of path; empty names (doubled or outer
// backslashes) are skipped. False on a name that cannot be stored or a path too deep.
bool appendPath(KeyPath& target, std::string_view path) {
    while (!path.empty()) {
        const size_t end = std::min(path.find('\\'), path.size());
        const std::string_view name = path.substr(0, end);
        path.remove_prefix(std::min(end + 1, path.size()));
        if (name.empty()) {
            continue;
        }
        // On failure, target keeps the names already appended. resolve's callers act only on the
        // error and do not use that target.
        if (!validKeyName(name) || target.size() >= kMaxDepth) {
            return false;
        }
        target.emplace_back(name);
    }
    return true;
}

// Walks only the first count names, so size minus one finds the parent. Count 0 returns root
// itself, and a missing name anywhere yields null.
const Key* findKey(const Key& root, const KeyPath& path, size_t count) {
    const Key* key = &root;
    for (size_t i = 0; i < count && key != nullptr; ++i) {
        const auto it = key->subkeys.find(path[i]);
        key = it == key->subkeys.end() ? nullptr : it->second.get();
    }
    return key;
}

const Key* findKey(const Key& root, const KeyPath& path) {
    return findKey(root, path, path.size());
}

Key* findKey(Key& root, const KeyPath& path, size_t count) {
    // Shares the const walk. The cast only removes the const that walk added, since the caller
    // holds root mutable.
    return const_cast<Key*>(findKey(static_cast<const Key&>(root), path, count));
}

Key* findKey(Key& root, const KeyPath& path) {
    return findKey(root, path, path.size());
}

// Creates each missing key along path and returns the last one. created is set to true when any
// key was made and never reset, so callers start it false.
Key& createPath(Key& root, const KeyPath& path, bool& created) {
    Key* key = &root;
    for (const std::string& name : path) {
        auto it = key->subkeys.find(name);
        if (it == key->subkeys.end()) {
            it = key->subkeys.emplace(name, std::make_unique<Key>()).first;
            created = true;
        }
        key = it->second.get();
    }
    return *key;
}

// ---- text form ----------------------------------------------------------------------

void appendHexDigits(std::string& out, uint32_t value, int digits) {
    // Writes exactly digits nibbles, high first, in lower case; for example, 10 with 8 digits
    // gives 0000000a.
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 0xF];
    }
}

// Quotes text so that parseQuoted reads it back unchanged. Quote, backslash, newline, CR and tab
// get letter escapes, other control bytes become \x with two hex digits, and every other byte is
// copied as it is.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (isControl(c)) {
                    out += "\\x";
                    appendHexDigits(out, static_cast<unsigned char>(c), 2);
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// header holds the key's full section name and doubles as a scratch buffer. Each child appends a
// backslash and its name, recurses, then is cut back to mark so its siblings start from the
// parent's name. Values come first, then a blank line, then subkeys depth first in map order.
void serializeKey(std::string& out, const Key& key, std::string& header) {
    out += '[';
    out += header;
    out += "]\n";
    for (const auto& [name, value] : key.values) {
        if (name.empty()) {
            // The empty name is the key's default value, written as @.
            out += '@';
        } else {
            appendQuoted(out, name);
        }
        out += '=';
        if (value.type == REG_DWORD) {
            out += "dword:";
            appendHexDigits(out, value.number, 8);
        } else {
            appendQuoted(out, value.text);
        }
        out += '\n';
    }
    out += '\n';
    for (const auto& [name, child] : key.subkeys) {
        const size_t mark = header.size();
        header += '\\';
        header += name;
        serializeKey(out, *child, header);
        header.resize(mark);
    }
}

std::string serialize(const Key& root, size_t rootIndex) {
    // The root's own section is always written, even for an empty tree, so every file has the
    // header and at least one section.
    std::string out(kFileHeader);
    out += "\n\n";
    std::string header(rootName(rootIndex));
    serializeKey(out, root, header);
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = lowerAscii(c);
    return (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : -1;
}

// Reads a quoted, escaped text starting at line[pos] == '"'; pos ends after the quote.
bool parseQuoted(std::string_view line, size_t& pos, std::string& out) {
    // On failure, out may hold part of the text and pos is left where reading stopped.
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    ++pos;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"') {
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= line.size()) {
            return false;
        }
        const char escaped = line[pos++];
        switch (escaped) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // \x takes exactly two hex digits of either case; for example, \x1f adds the byte
                // 0x1F.
                if (pos + 2 > line.size() || hexDigit(line[pos]) < 0 ||
                    hexDigit(line[pos + 1]) < 0) {
                    return false;
                }
                out += static_cast<char>(hexDigit(line[pos]) * 16 + hexDigit(line[pos + 1]));
                pos += 2;
                break;
            }
            default:
                return false;
        }
    }
    // Reaching the end of the line without a closing quote is a failure.
    return false;
}

bool parseDword(std::string_view digits, uint32_t& number) {
    // At most eight hex digits, so the shifts never pass 32 bits. "a" and "0000000a" both give 10.
    if (digits.empty() || digits.size() > 8) {
        return false;
    }
    number = 0;
    for (const char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            return false;
        }
        number = (number << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

bool parseValueLine(std::string_view line, Key& key) {
    size_t pos = 0;
    std::string name;
    // Callers pass only non-empty lines. @ names the default value, and a quoted empty name
    // selects the same one.
    if (line[0] == '@') {
        pos = 1;
    } else if (!parseQuoted(line, pos, name) || !validValueName(name)) {
        return false;
    }
    // The equals sign must follow the name directly, with no spaces.
    if (pos >= line.size() || line[pos] != '=') {
        return false;
    }
    ++pos;
    Value value;
    constexpr std::string_view kDwordPrefix = "dword:";
    // For a dword, the rest of the line must be one to eight hex digits with nothing after them.
    if (line.substr(pos, kDwordPrefix.size()) == kDwordPrefix) {
        value.type = REG_DWORD;
        if (!parseDword(line.substr(pos + kDwordPrefix.size()), value.number)) {
            return false;
        }
    } else if (!parseQuoted(line, pos, value.text) || pos != line.size() ||
               value.text.size() >= kMaxValueSize) {
        return false;
    }
    // When a later line repeats a name already present, in any ASCII case, it replaces the value
    // and the first spelling stays.
    key.values.insert_or_assign(std::move(name), std::move(value));
    return true;
}

Key* parseSectionLine(std::string_view line, Key& root, size_t rootIndex) {
    // The line starts with [ here and must also end with ].
    if (line.back() != ']') {
        return nullptr;
    }
    std::string_view path = line.substr(1, line.size() - 2);
    const std::string_view prefix = rootName(rootIndex);
    // The root name must match case for case and be followed by a backslash or the end. A section
    // of the other root, or HKEY_CLASSES_ROOTX, is refused. [HKEY_CLASSES_ROOT\CLSID] gives the
    // path CLSID.
    if (path.substr(0, prefix.size()) != prefix) {
        return nullptr;
    }
    path.remove_prefix(prefix.size());
    if (!path.empty() && path[0] != '\\') {
        return nullptr;
    }
    KeyPath names;
    if (!appendPath(names, path)) {
        return nullptr;
    }
    // A section creates its keys even without values, so an empty key survives a round trip.
    bool created = false;
    return &createPath(root, names, created);
}

// The tree of a file's text, or null when the text is not a registry file.
std::unique_ptr<Key> parse(std::string_view text, size_t rootIndex) {
    auto root = std::make_unique<Key>();
    // An empty file is a valid empty registry. Any other text must start with the exact header
    // line.
    if (text.empty()) {
        return root;
    }
    Key* section = nullptr;
    bool first = true;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // Lines may end in CRLF.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (first) {
            if (line != kFileHeader) {
                return nullptr;
            }
            first = false;
            continue;
        }
        // Blank lines and lines starting with ; are skipped.
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            section = parseSectionLine(line, *root, rootIndex);
            if (section == nullptr) {
                return nullptr;
            }
        } else if (section == nullptr || !parseValueLine(line, *section)) {
            return nullptr;
        }
    }
    return root;
}

// ---- files --------------------------------------------------------------------------

std::filesystem::path registryFolder() {
    // COMLITE_REGISTRY_DIR, when set and not empty, replaces the default comlite folder under the
    // XDG config base. An empty result means no folder: reads then see an empty registry and
    // changes fail.
    if (const char* dir = std::getenv("COMLITE_REGISTRY_DIR"); dir != nullptr && dir[0] != '\0') {
        return std::filesystem::path(dir).lexically_normal();
    }
    const std::filesystem::path config = xdg::baseFolder("XDG_CONFIG_HOME", ".config");
    return config.empty() ? config : (config / "comlite").lexically_normal();
}

// An empty folder gives an empty path, which currentTree treats as having no file.
std::string filePathOf(const std::filesystem::path& folder, size_t root) {
    return folder.empty() ? std::string() : (folder / rootFileName(root)).string();
}

// Device, inode, size and both times together tell a replaced or edited file from the cached one.
// A missing file has the default stamp, so a file that stays missing is not reloaded.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds
    int64_t changed = 0;   // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const struct stat& st) {
    // Joins seconds and nanoseconds into one 64-bit count; 2 s and 5 ns give 2000000005.
    auto nanoseconds = [](const timespec& t) {
        return int64_t{t.tv_sec} * 1000000000 + int64_t{t.tv_nsec};
    };
    return FileStamp{
        true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

FileStamp stampOf(const std::string& file) {
    struct stat st {};
    // Any stat failure, a missing file included, yields the default stamp with exists false.
    return ::stat(file.c_str(), &st) == 0 ? stampOf(st) : FileStamp{};
}

// Corrupt and Unreadable files both read as empty. The next change sets a Corrupt file aside,
// while an Unreadable file blocks changes.
enum class FileState { Good, Corrupt, Unreadable };

struct LoadedFile {
    std::unique_ptr<Key> tree = std::make_unique<Key>();
    FileStamp stamp;
    FileState state = FileState::Good;
};

bool readAll(int fd, off_t size, std::string& text) {
    // Fails on a read error or on end of file before size bytes, which covers a file shrinking
    // after fstat. EINTR is retried.
    text.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// A registry file that is not a regular file (a FIFO, a device, a folder) counts as damaged:
// it is opened without waiting for a writer and never read.
LoadedFile loadFile(const std::string& file, size_t root) {
    LoadedFile loaded;
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer. O_NOCTTY keeps a terminal from
    // becoming the controlling terminal.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file is a good, empty registry. Any other open failure marks it unreadable,
        // with a stamp taken by stat.
        if (errno != ENOENT) {
            loaded.stamp = stampOf(file);
            loaded.state = FileState::Unreadable;
        }
        return loaded;
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) != 0) {
        loaded.state = FileState::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        loaded.stamp = stampOf(st);
        loaded.state = FileState::Corrupt;
    } else {
        loaded.stamp = stampOf(st);
        if (st.st_size > kMaxFileSize) {
            // Damaged and unreadable results keep the empty tree that LoadedFile starts with.
            loaded.state = FileState::Corrupt;
        } else if (!readAll(fd, st.st_size, text)) {
            loaded.state = FileState::Unreadable;
        } else if (auto tree = parse(text, root)) {
            loaded.tree = std::move(tree);
        } else {
            loaded.state = FileState::Corrupt;
        }
    }
    ::close(fd);
    return loaded;
}

// Creates a missing folder, and its missing parents, private to the user.
bool ensureFolder(const std::filesystem::path& dir) {
    struct stat st {};
    // An existing path passes only if it is a folder, and existing folders keep their modes.
    if (::stat(dir.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const std::filesystem::path parent = dir.parent_path();
    // Missing parents are made first, recursively. The recursion stops at the filesystem root,
    // where parent_path returns the path itself.
    if (!parent.empty() && parent != dir && !ensureFolder(parent)) {
        return false;
    }
    if (::mkdir(dir.c_str(), 0700) != 0) {
        // EEXIST counts as success, covering another process that created the folder between the
        // stat and the mkdir.
        return errno == EEXIST;
    }
    // chmod sets exactly 0700 in case the umask cleared some of those bits.
    return ::chmod(dir.c_str(), 0700) == 0;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // Partial writes continue and EINTR is retried. A write that returns 0 counts as failure,
        // so the loop cannot spin.
        const ssize_t done = ::write(fd, text.data(), text.size());
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<size_t>(done));
    }
    return true;
}

// Syncs the folder so the rename itself reaches the disk. Errors are ignored because the new file
// is already in place.
void syncFolder(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The temporary files replaceFile makes: the root file's name, ".tmp-" and six characters.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kTemporaryUniqueLength = 6;

bool isTemporaryOf(std::string_view name, std::string_view rootFile) {
    // Only names exactly as long as the root file name, the mark and six characters count. For
    // classes_root.reg that is 27 characters.
    return name.size() == rootFile.size() + kTemporaryMark.size() + kTemporaryUniqueLength &&
           name.starts_with(rootFile) && name.substr(rootFile.size()).starts_with(kTemporaryMark);
}

// Removes the temporary files of writers that died before their rename. Temporaries are
// only made under the folder lock, so while the caller holds it every one that exists is
// stale.
void removeStaleTemporaries(const std::filesystem::path& dir) {
    std::error_code error;
    // The error_code forms keep this from throwing; an iteration error just ends the cleanup.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        const bool temporary =
            std::any_of(std::begin(kRootFiles), std::end(kRootFiles),
                        [&](const char* root) { return isTemporaryOf(name, root); });
        // is_regular_file follows links, so the is_symlink test keeps links to regular files from
        // being unlinked.
        if (temporary && entry.is_regular_file(error) && !entry.is_symlink(error)) {
            ::unlink(entry.path().c_str());
        }
    }
}

bool replaceFile(const std::filesystem::path& dir, const std::string& file, std::string_view text) {
    std::string temporary = file + std::string(kTemporaryMark) + "XXXXXX";
    // mkostemp fills in the six Xs in place. The file sits next to the target, so the rename stays
    // on one filesystem.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The data is on disk before the rename makes it visible.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    // close comes first in the expression, so it runs even after an earlier failure, and its own
    // failure also fails the write.
    ok = ::close(fd) == 0 && ok;
    // rename replaces the old file atomically, so readers see either the whole old text or the
    // whole new text.
    ok = ok && ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(dir);
    return true;
}

// Holds an exclusive flock on the folder's lock file for its lifetime.
class FolderLock {
  public:
    // Blocks until the lock is granted, retrying on EINTR. The lock is released when the
    // destructor closes the descriptor.
    explicit FolderLock(const std::filesystem::path& dir) {
        fd_ = ::open((dir / kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            return;
        }
        int result = 0;
        do {
            result = ::flock(fd_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        // A failed lock closes the file so that held reports false.
        if (result != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// ---- per-process state ------------------------------------------------------------------

struct RootCache {
    std::string file;  // the file the cache belongs to
    // False makes the next currentTree reload from disk.
    bool loaded = false;
    FileStamp stamp;
    std::unique_ptr<Key> tree = std::make_unique<Key>();
    FileState state = FileState::Good;
    // Stamp of the damaged version last warned about, so each damaged version of a file is
    // reported once.
    std::optional<FileStamp> reported;  // the damaged file version already reported
};

struct RegistryState {
    // Guards roots and handles. Every entry point below, up to RegEnumKeyA, takes it before
    // touching either.
    std::mutex mutex;
    RootCache roots[kRootCount];
    // Handles from RegCreateKeyA and RegOpenKeyA that are still open. resolve accepts only these,
    // so a closed or unknown handle is refused rather than dereferenced.
    std::unordered_set<HKEY> handles;
};

// Never destroyed: handles and caches may be used from other libraries' destructors.
RegistryState& registryState() {
    static RegistryState* state = new RegistryState;
    return *state;
}

void reportDamage(RootCache& cache, const LoadedFile& loaded) {
    // Good files and versions already reported print nothing. A corrupt file edited again gets a
    // new stamp and is reported again.
    if (loaded.state == FileState::Good || cache.reported == loaded.stamp) {
        return;
    }
    cache.reported = loaded.stamp;
    if (loaded.state == FileState::Corrupt) {
        std::fprintf(stderr,
                     "comlite: registry file %s is damaged and reads as empty; the next change "
                     "keeps it as %s.corrupt\n",
                     cache.file.c_str(), cache.file.c_str());
    } else {
        std::fprintf(stderr, "comlite: registry file %s cannot be read\n", cache.file.c_str());
    }
}

void adopt(RootCache& cache, LoadedFile loaded) {
    reportDamage(cache, loaded);
    // A damaged file still replaces the tree, with the empty one it loads as.
    cache.tree = std::move(loaded.tree);
    cache.stamp = loaded.stamp;
    cache.state = loaded.state;
    cache.loaded = true;
}

// Points the cache at the file of the current registry folder.
RootCache& cacheFor(size_t root, const std::string& file) {
    RootCache& cache = registryState().roots[root];
    // When the folder changes, for instance through COMLITE_REGISTRY_DIR, the old cache and its
    // report record are dropped.
    if (cache.file != file) {
        cache = RootCache{};
        cache.file = file;
    }
    return cache;
}

// The current tree of a root, reloaded when its file changed. Caller holds the mutex.
const Key& currentTree(size_t root) {
    RootCache& cache = cacheFor(root, filePathOf(registryFolder(), root));
    // No folder: the empty tree is used and no file is read.
    if (cache.file.empty()) {
        cache.loaded = true;
        return *cache.tree;
    }
    // Each read costs a stat. The file is loaded again only when its stamp differs from the cached
    // one.
    if (!cache.loaded || stampOf(cache.file) != cache.stamp) {
        adopt(cache, loadFile(cache.file, root));
    }
    return *cache.tree;
}

bool keepDamagedFile(const std::string& file) {
    // Replaces any earlier .corrupt copy of the same file.
    const std::string kept = file + ".corrupt";
    if (::rename(file.c_str(), kept.c_str()) != 0) {
        return false;
    }
    ::chmod(kept.c_str(), 0600);
    return true;
}

// Applies change to the root's tree as it is on disk and writes the result back. The
// change reports whether it altered anything; nothing is written otherwise. Caller holds
// the mutex.
using Change = std::function<LONG(Key& tree, bool& changed)>;

LONG modify(size_t root, const Change& change) {
    const std::filesystem::path dir = registryFolder();
    // The folder is created on the first change.
    if (dir.empty() || !ensureFolder(dir)) {
        return ERROR_CANTWRITE;
    }
    const FolderLock lock(dir);
    if (!lock.held()) {
        return ERROR_CANTWRITE;
    }
    removeStaleTemporaries(dir);
    // Always reload under the lock: another process may have replaced the file within the
    // resolution of the file times, with an inode number that happens to be reused.
    RootCache& cache = cacheFor(root, filePathOf(dir, root));
    // A damaged file loads as empty, so the change is applied to an empty tree and the old text
    // survives only in the .corrupt copy.
    adopt(cache, loadFile(cache.file, root));
    // Changes to a file that cannot be read are refused, so its content is not overwritten.
    if (cache.state == FileState::Unreadable) {
        return ERROR_CANTWRITE;
    }
    bool changed = false;
    const LONG result = change(*cache.tree, changed);
    // Errors and changes that alter nothing write nothing; the tree just reloaded still matches
    // the disk.
    if (result != ERROR_SUCCESS || !changed) {
        return result;
    }
    cache.loaded = false;  // the tree is ahead of the disk until the write succeeds
    // The damaged file is moved aside before the new file takes its name.
    if (cache.state == FileState::Corrupt && !keepDamagedFile(cache.file)) {
        return ERROR_CANTWRITE;
    }
    if (!replaceFile(dir, cache.file, serialize(*cache.tree, root))) {
        return ERROR_CANTWRITE;
    }
    cache.state = FileState::Good;
    // Stamp of the file just written, so the next read does not reload it.
    cache.stamp = stampOf(cache.file);
    cache.loaded = true;
    return ERROR_SUCCESS;
}

// ---- handles ----------------------------------------------------------------------------

struct Target {
    size_t root = 0;
    KeyPath path;
};

// Caller holds the mutex.
LONG resolve(HKEY key, std::string_view subKey, Target& target) {
    // The two predefined handles start at their root. Any other handle must be open, and its path
    // is copied so the handle never changes. subKey names are then appended: a handle on CLSID
    // with subKey {x}\InprocServer32 targets CLSID, {x}, InprocServer32.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) {
        target.root = key == HKEY_CLASSES_ROOT ? 0 : 1;
        target.path.clear();
    } else if (key != nullptr && registryState().handles.contains(key)) {
        target.root = key->root;
        target.path = key->path;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    return appendPath(target.path, subKey) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// A null C string counts as empty, meaning no subkey or the default value name.
std::string_view orEmpty(const char* text) {
    return text == nullptr ? std::string_view() : text;
}

HKEY newHandle(Target target) {
    // The caller owns the handle until RegCloseKey deletes it.
    HKEY handle = new HKEY__{target.root, std::move(target.path)};
    registryState().handles.insert(handle);
    return handle;
}

// The registry functions keep their C boundary free of exceptions.
template <typename Body>
LONG guarded(Body body) {
    // bad_alloc becomes ERROR_NOT_ENOUGH_MEMORY. Any other exception, for instance from the
    // filesystem calls, becomes ERROR_CANTWRITE.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_CANTWRITE;
    }
}

template <typename Body, typename Result>
Result guardedOr(Result fallback, Body body) {
    try {
        // Any exception, allocation failure included, gives fallback.
        return body();
    } catch (...) {
        return fallback;
    }
}

// ---- operations shared by the C and C++ interfaces ----------------------------------------

LONG createKeyAt(const Target& target) {
    // A key already in the cached tree needs no lock and no write. Otherwise the change runs on a
    // fresh reload; if another process made the key meanwhile, createPath leaves changed false and
    // nothing is written.
    if (findKey(currentTree(target.root), target.path) != nullptr) {
        return ERROR_SUCCESS;
    }
    return modify(target.root, [&](Key& tree, bool& changed) -> LONG {
        createPath(tree, target.path, changed);
        return ERROR_SUCCESS;
    });
}

LONG storeValue(const Target& target, std::string_view name, const Value& value,
                bool createMissingKey) {
    if (!validValueName(name)) {
        return ERROR_INVALID_PARAMETER;
    }
    return modify(target.root, [&](Key& tree, bool& changed) -> LONG {
        // The C++ setters create missing keys. RegSetValueExA needs the key to exist, so a key
        // removed since its handle was opened gives ERROR_KEY_DELETED.
        Key* key =
            createMissingKey ? &createPath(tree, target.path, changed) : findKey(tree, target.path);
        if (key == nullptr) {
            return ERROR_KEY_DELETED;
        }
        // Lookup ignores ASCII case, so a new value under a differently cased name overwrites the
        // old one and keeps the old spelling.
        const auto it = key->values.find(name);
        if (it == key->values.end()) {
            key->values.emplace(std::string(name), value);
            changed = true;
        } else if (it->second != value) {
            it->second = value;
            changed = true;
        }
        return ERROR_SUCCESS;
    });
}

const Value* findValue(const Target& target, std::string_view name) {
    // The pointer points into the cache. It stays valid only while the mutex is held and no reload
    // happens.
    const Key* key = findKey(currentTree(target.root), target.path);
    if (key == nullptr) {
        return nullptr;
    }
    const auto it = key->values.find(name);
    return it == key->values.end() ? nullptr : &it->second;
}

LONG removeValue(const Target& target, std::string_view name) {
    return modify(target.root, [&](Key& tree, bool& changed) -> LONG {
        Key* key = findKey(tree, target.path);
        if (key == nullptr) {
            return ERROR_KEY_DELETED;
        }
        const auto it = key->values.find(name);
        // A missing value writes nothing and returns ERROR_FILE_NOT_FOUND.
        if (it == key->values.end()) {
            return ERROR_FILE_NOT_FOUND;
        }
        key->values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

// Removes the key at target (never a root) with everything below it; with onlyLeaf, a key
// that still has subkeys is refused.
LONG removeKey(const Target& target, bool onlyLeaf) {
    if (target.path.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    return modify(target.root, [&](Key& tree, bool& changed) -> LONG {
        // Finds the parent through all names but the last, then the last name among its subkeys.
        // Erasing that entry frees the whole subtree.
        Key* parent = findKey(tree, target.path, target.path.size() - 1);
        if (parent == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        const auto it = parent->subkeys.find(target.path.back());
        if (it == parent->subkeys.end()) {
            return ERROR_FILE_NOT_FOUND;
        }
        if (onlyLeaf && !it->second->subkeys.empty()) {
            return ERROR_ACCESS_DENIED;
        }
        parent->subkeys.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG clearKey(const Target& target) {
    return modify(target.root, [&](Key& tree, bool& changed) -> LONG {
        Key* key = findKey(tree, target.path);
        if (key == nullptr) {
            return target.path.empty() ? ERROR_SUCCESS : ERROR_KEY_DELETED;
        }
        // Clearing a key that is already empty writes nothing.
        changed = !key->values.empty() || !key->subkeys.empty();
        key->values.clear();
        key->subkeys.clear();
        return ERROR_SUCCESS;
    });
}

std::string valueBytes(const Value& value) {
    if (value.type == REG_DWORD) {
        // DWORD data is four bytes, least significant first: 0x0000000a becomes 0a 00 00 00.
        std::string bytes(4, '\0');
        for (size_t i = 0; i < 4; ++i) {
            bytes[i] = static_cast<char>((value.number >> (8 * i)) & 0xFF);
        }
        return bytes;
    }
    // Strings come back with their NUL, so a reader needs the text length plus one.
    return value.text + '\0';
}

LONG valueFromBytes(DWORD type, const BYTE* data, DWORD size, Value& value) {
    // Null data is allowed only with size 0.
    if ((data == nullptr && size != 0) || size > kMaxValueSize) {
        return ERROR_INVALID_PARAMETER;
    }
    value.type = type;
    if (type == REG_SZ) {
        value.text.assign(reinterpret_cast<const char*>(data), size);
        // Only one trailing NUL is stripped. Interior NULs stay in the text, and getString cuts at
        // the first of them.
        if (!value.text.empty() && value.text.back() == '\0') {
            value.text.pop_back();
        }
        return ERROR_SUCCESS;
    }
    // A DWORD needs exactly four bytes, least significant first. Other types and sizes are
    // rejected.
    if (type == REG_DWORD && size == 4) {
        value.number = uint32_t{data[0]} | (uint32_t{data[1]} << 8) | (uint32_t{data[2]} << 16) |
                       (uint32_t{data[3]} << 24);
        return ERROR_SUCCESS;
    }
    return ERROR_INVALID_PARAMETER;
}

}  // namespace

// ---- C++ interface ----------------------------------------------------------------------

bool createKey(HKEY root, std::string_view path) {
    return guardedOr(false, [&] {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        // False for a bad handle or name, or when the write fails. A key that already exists
        // succeeds without a write.
        return resolve(root, path, target) == ERROR_SUCCESS && createKeyAt(target) == ERROR_SUCCESS;
    });
}

bool keyExists(HKEY root, std::string_view path) {
    return guardedOr(false, [&] {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        return resolve(root, path, target) == ERROR_SUCCESS &&
               findKey(currentTree(target.root), target.path) != nullptr;
    });
}

bool setString(HKEY root, std::string_view path, std::string_view name, std::string_view value) {
    return guardedOr(false, [&] {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        // The text must stay below kMaxValueSize, the same bound parse applies when the file is
        // read back.
        return value.size() < kMaxValueSize && resolve(root, path, target) == ERROR_SUCCESS &&
               storeValue(target, name, Value{REG_SZ, std::string(value), 0}, true) ==
                   ERROR_SUCCESS;
    });
}

std::optional<std::string> getString(HKEY root, std::string_view path, std::string_view name) {
    return guardedOr(std::optional<std::string>(), [&]() -> std::optional<std::string> {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        if (resolve(root, path, target) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        const Value* value = findValue(target, name);
        if (value == nullptr || value->type != REG_SZ) {
            return std::nullopt;
        }
        // Cut at the first NUL, which text stored by RegSetValueExA may contain.
        return value->text.substr(0, value->text.find('\0'));
    });
}

bool setDword(HKEY root, std::string_view path, std::string_view name, uint32_t value) {
    return guardedOr(false, [&] {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        return resolve(root, path, target) == ERROR_SUCCESS &&
               storeValue(target, name, Value{REG_DWORD, {}, value}, true) == ERROR_SUCCESS;
    });
}

std::optional<uint32_t> getDword(HKEY root, std::string_view path, std::string_view name) {
    return guardedOr(std::optional<uint32_t>(), [&]() -> std::optional<uint32_t> {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        if (resolve(root, path, target) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        const Value* value = findValue(target, name);
        if (value == nullptr || value->type != REG_DWORD) {
            return std::nullopt;
        }
        return value->number;
    });
}

bool deleteValue(HKEY root, std::string_view path, std::string_view name) {
    return guardedOr(false, [&] {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        if (resolve(root, path, target) != ERROR_SUCCESS) {
            return false;
        }
        const LONG result = removeValue(target, name);
        // A value or key that is already gone counts as deleted.
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ||
               result == ERROR_KEY_DELETED;
    });
}

bool deleteTree(HKEY root, std::string_view path) {
    return guardedOr(false, [&] {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        // A root itself cannot be removed, even when path names only the root.
        if (resolve(root, path, target) != ERROR_SUCCESS || target.path.empty()) {
            return false;
        }
        const LONG result = removeKey(target, false);
        // A key that is already gone counts as deleted.
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    });
}

std::vector<std::string> subkeys(HKEY root, std::string_view path) {
    return guardedOr(std::vector<std::string>(), [&] {
        const std::lock_guard lock(registryState().mutex);
        std::vector<std::string> names;
        Target target;
        if (resolve(root, path, target) != ERROR_SUCCESS) {
            return names;
        }
        // Names come in case-insensitive order with their stored spelling. A missing key gives an
        // empty list.
        if (const Key* key = findKey(currentTree(target.root), target.path)) {
            for (const auto& entry : key->subkeys) {
                names.push_back(entry.first);
            }
        }
        return names;
    });
}

std::filesystem::path folder() {
    return guardedOr(std::filesystem::path(), [] { return registryFolder(); });
}

// Only marks the caches stale, so the next read reloads each root. Open handles stay valid.
void discardCache() {
    const std::lock_guard lock(registryState().mutex);
    for (RootCache& cache : registryState().roots) {
        cache.loaded = false;
    }
}

}  // namespace com::registry

// ---- C interface ----------------------------------------------------------------------------

using namespace com::registry;

extern "C" {

LONG RegCreateKeyA(HKEY parent, const char* subKey, HKEY* result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    // A null or empty subKey targets parent itself, so a new handle is returned for an existing
    // key, or even for a root.
    return guarded([&]() -> LONG {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        LONG status = resolve(parent, orEmpty(subKey), target);
        if (status == ERROR_SUCCESS) {
            status = createKeyAt(target);
        }
        if (status == ERROR_SUCCESS) {
            *result = newHandle(std::move(target));
        }
        return status;
    });
}

LONG RegOpenKeyA(HKEY parent, const char* subKey, HKEY* result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    return guarded([&]() -> LONG {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        const LONG status = resolve(parent, orEmpty(subKey), target);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        // Unlike RegCreateKeyA, a missing key is an error and nothing is created.
        if (findKey(currentTree(target.root), target.path) == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        *result = newHandle(std::move(target));
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key) {
    // Predefined roots are never allocated, so closing them does nothing.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER) {
        return ERROR_SUCCESS;
    }
    const std::lock_guard lock(registryState().mutex);
    // Only handles still in the set are freed; any other value returns ERROR_INVALID_HANDLE.
    if (key == nullptr || registryState().handles.erase(key) == 0) {
        return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size) {
    (void)reserved;
    return guarded([&]() -> LONG {
        com::registry::Value value;
        // The data is checked and copied before the lock is taken. A null name sets the default
        // value.
        LONG status = valueFromBytes(type, data, size, value);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        const std::lock_guard lock(registryState().mutex);
        Target target;
        status = resolve(key, {}, target);
        return status == ERROR_SUCCESS ? storeValue(target, orEmpty(name), value, false) : status;
    });
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size) {
    (void)reserved;
    // Data without a size is refused. With neither, the call only reports the type and whether the
    // value exists.
    if (data != nullptr && size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return guarded([&]() -> LONG {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        const LONG status = resolve(key, {}, target);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        // When another change has removed the key of an open handle, the call reports
        // ERROR_KEY_DELETED rather than a missing value.
        if (findKey(currentTree(target.root), target.path) == nullptr) {
            return ERROR_KEY_DELETED;
        }
        const com::registry::Value* value = findValue(target, orEmpty(name));
        if (value == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        const std::string bytes = valueBytes(*value);
        const auto needed = static_cast<DWORD>(bytes.size());
        if (type != nullptr) {
            *type = value->type;
        }
        // Size query: when data is null, size receives the bytes needed, for example 10 for the
        // text Apartment.
        if (data == nullptr) {
            if (size != nullptr) {
                *size = needed;
            }
            return ERROR_SUCCESS;
        }
        // A buffer that is too small gets the needed size and ERROR_MORE_DATA, with nothing
        // copied; type is already set.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, bytes.data(), needed);
        *size = needed;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY key, const char* name) {
    return guarded([&]() -> LONG {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        const LONG status = resolve(key, {}, target);
        return status == ERROR_SUCCESS ? removeValue(target, orEmpty(name)) : status;
    });
}

LONG RegDeleteKeyA(HKEY parent, const char* subKey) {
    // Removes one leaf key; a key with subkeys gives ERROR_ACCESS_DENIED. An empty subKey targets
    // the handle's own key, and on a root that gives ERROR_ACCESS_DENIED as well.
    if (subKey == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return guarded([&]() -> LONG {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        const LONG status = resolve(parent, subKey, target);
        return status == ERROR_SUCCESS ? removeKey(target, true) : status;
    });
}

// With a null or empty sub key, the key's values and subkeys go and the key itself stays.
LONG RegDeleteTreeA(HKEY parent, const char* subKey) {
    return guarded([&]() -> LONG {
        const std::lock_guard lock(registryState().mutex);
        Target base;
        // Resolving once without subKey and once with it shows whether subKey named anything. A
        // subKey of only backslashes adds no names either, so it also clears the key.
        LONG status = resolve(parent, {}, base);
        Target target;
        if (status == ERROR_SUCCESS) {
            status = resolve(parent, orEmpty(subKey), target);
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        // The same depth means subKey added no names. Otherwise the named key and everything below
        // it go, whether or not it has subkeys.
        return target.path.size() == base.path.size() ? clearKey(target) : removeKey(target, false);
    });
}

LONG RegEnumKeyA(HKEY key, DWORD index, char* name, DWORD capacity) {
    if (name == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return guarded([&]() -> LONG {
        const std::lock_guard lock(registryState().mutex);
        Target target;
        const LONG status = resolve(key, {}, target);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        const com::registry::Key* found = findKey(currentTree(target.root), target.path);
        if (found == nullptr) {
            return ERROR_KEY_DELETED;
        }
        // Indices count subkeys in case-insensitive order. A change between calls, by this process
        // or another, can shift them.
        if (index >= found->subkeys.size()) {
            return ERROR_NO_MORE_ITEMS;
        }
        const std::string& subkey = std::next(found->subkeys.begin(), index)->first;
        // capacity must include the NUL, so a name of 5 bytes needs at least 6.
        if (capacity <= subkey.size()) {
            return ERROR_MORE_DATA;
        }
        std::memcpy(name, subkey.c_str(), subkey.size() + 1);
        return ERROR_SUCCESS;
    });
}

}  // extern "C"
