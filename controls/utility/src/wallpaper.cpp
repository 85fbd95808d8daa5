/*
 * Sets the desktop picture. It detects the session's desktop from XDG_CURRENT_DESKTOP, copies the
 * source picture into a private folder under the XDG data home, and points that desktop's own tool
 * at the copy through a ToolRunner parameter. setDesktopWallpaper fixes the order: detect, prepare
 * the folder, copy, apply, then delete older copies. A failed apply removes the new copy instead.
 * Because the runner is a parameter, any ToolRunner can stand in for runTool.
 */
#include "wallpaper.hpp"

#include "comlite/xdg.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace quarvo::utility {

namespace fs = std::filesystem;

namespace {

// Pictures larger than 256 MiB are refused before copying.
constexpr off_t kMaxPictureBytes = off_t{256} << 20;
// Names every copy; removeOlderCopies deletes only files with this prefix.
constexpr std::string_view kCopyPrefix = "wallpaper-";

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// Matching ignores case, so GNOME and gnome are the same name; names not listed give None.
Desktop desktopOfName(std::string_view name) {
    const std::string lower = lowerCase(name);
    if (lower == "gnome" || lower == "gnome-classic" || lower == "gnome-flashback" ||
        lower == "ubuntu" || lower == "unity" || lower == "budgie" || lower == "pantheon") {
        return Desktop::Gnome;
    }
    if (lower == "x-cinnamon" || lower == "cinnamon") {
        return Desktop::Cinnamon;
    }
    if (lower == "mate") {
        return Desktop::Mate;
    }
    if (lower == "kde") {
        return Desktop::Kde;
    }
    if (lower == "xfce") {
        return Desktop::Xfce;
    }
    return Desktop::None;
}

bool runAll(const ToolRunner& run, const std::vector<std::vector<std::string>>& commands) {
    for (const auto& command : commands) {
        // Stops at the first command that fails to start or exits nonzero; later commands are not
        // run.
        if (!run(command).succeeded()) {
            return false;
        }
    }
    return true;
}

bool applyGnome(const std::string& picture, const ToolRunner& run) {
    const std::string uri = fileUri(picture);
    if (!run({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri})
             .succeeded()) {
        return false;
    }
    // The dark-style key exists only on newer desktops; without it the light key is enough.
    run({"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri});
    return true;
}

// The portal's answer comes later, on the request object; a request it accepted counts.
bool applyPortal(const std::string& picture, const ToolRunner& run) {
    // The arguments are GVariant text: strings are single-quoted, and the empty first string fills
    // the parent-window argument. fileUri percent-encodes quote characters, so none can end the
    // quoted URI early.
    return runAll(
        run,
        {{"gdbus", "call", "--session", "--timeout", "10", "--dest",
          "org.freedesktop.portal.Desktop", "--object-path", "/org/freedesktop/portal/desktop",
          "--method", "org.freedesktop.portal.Wallpaper.SetWallpaperURI", "''",
          "'" + fileUri(picture) + "'", "{'show-preview': <false>, 'set-on': <'background'>}"}});
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    // A final newline adds no empty line, but blank lines in between are kept as empty strings.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Xfce keeps one picture per monitor and workspace: every "last-image" property is set; a
// desktop that lists none gets the first monitor's.
bool applyXfce(const std::string& picture, const ToolRunner& run) {
    const ToolResult listed = run({"xfconf-query", "-c", "xfce4-desktop", "-l"});
    if (!listed.succeeded()) {
        return false;
    }
    std::vector<std::vector<std::string>> commands;
    for (const std::string& property : lines(listed.output)) {
        // Example: /backdrop/screen0/monitor1/workspace0/last-image matches and is set.
        if (property.starts_with("/backdrop/") && property.ends_with("/last-image")) {
            commands.push_back(
                {"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", picture});
        }
    }
    if (commands.empty()) {
        // -n creates the property and -t string gives its type, because the property does not
        // exist yet.
        commands.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p",
                            "/backdrop/screen0/monitor0/workspace0/last-image", "-n", "-t",
                            "string", "-s", picture});
    }
    return runAll(run, commands);
}

std::string extensionOf(const std::string& source) {
    // The extension includes its dot, so .png has size 4. One to five alphanumeric characters
    // after the dot are kept; otherwise the copy gets no extension.
    const std::string extension = lowerCase(fs::path(source).extension().string());
    if (extension.size() < 2 || extension.size() > 6) {
        return {};
    }
    for (size_t i = 1; i < extension.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(extension[i]))) {
            return {};
        }
    }
    return extension;
}

bool makePrivateDirectory(const fs::path& folder) {
    // An existing entry is accepted here and checked below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a symbolic link in place of the folder, or a folder owned by
    // another user, fails.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        return false;
    }
    // Mode bits beyond the permission bits are ignored; a looser folder is narrowed to 0700.
    return (info.st_mode & 0777) == 0700 || chmod(folder.c_str(), 0700) == 0;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write is treated as failure, so the loop cannot spin.
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool copyBytes(int from, int to) {
    std::vector<char> buffer(size_t{1} << 16);
    for (;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!writeAll(to, buffer.data(), static_cast<size_t>(got))) {
            return false;
        }
    }
}

// Opens a new file of a name not used before in `folder`.
int createUnique(const fs::path& folder, const std::string& extension, fs::path& created) {
    // The counter separates names made by the same process within one stamp.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = folder / (std::string(kCopyPrefix) + std::to_string(stamp) + "-" +
                            std::to_string(getpid()) + "-" + std::to_string(counter++) + extension);
        const int fd = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // With O_EXCL, an existing name fails with EEXIST and is retried with the next counter;
        // success or any other error ends the loop.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

int openRegularFile(const std::string& source) {
    // O_NONBLOCK keeps the open from waiting on a FIFO; the type check below then rejects it.
    const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxPictureBytes) {
        close(fd);
        return -1;
    }
    return fd;
}

void removeOlderCopies(const fs::path& folder, const fs::path& keep) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The new copy is kept, and removal errors are ignored.
        if (name.starts_with(kCopyPrefix) && entry.path() != keep) {
            fs::remove(entry.path(), error);
        }
    }
}

}  // namespace

Desktop detectDesktop(std::string_view currentDesktop) {
    bool named = false;
    size_t start = 0;
    // Using <= lets the text after the last colon, or an empty string, be examined once.
    while (start <= currentDesktop.size()) {
        size_t end = currentDesktop.find(':', start);
        if (end == std::string_view::npos) {
            end = currentDesktop.size();
        }
        const std::string_view name = currentDesktop.substr(start, end - start);
        const Desktop desktop = desktopOfName(name);
        if (desktop != Desktop::None) {
            return desktop;
        }
        named = named || !name.empty();
        start = end + 1;
    }
    // Example: ubuntu:GNOME gives Gnome at the first name, Foo gives Portal, and an empty value or
    // only colons gives None.
    return named ? Desktop::Portal : Desktop::None;
}

std::string fileUri(std::string_view absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolutePath) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

bool applyWallpaper(Desktop desktop, const std::string& picture, const ToolRunner& run) {
    switch (desktop) {
        case Desktop::Gnome:
            return applyGnome(picture, run);
        case Desktop::Cinnamon:
            return runAll(run, {{"gsettings", "set", "org.cinnamon.desktop.background",
                                 "picture-uri", fileUri(picture)}});
        case Desktop::Mate:
            // Mate, KDE and Xfce take the plain path; Gnome, Cinnamon and the portal take a file
            // URI.
            return runAll(
                run, {{"gsettings", "set", "org.mate.background", "picture-filename", picture}});
        case Desktop::Kde:
            return runAll(run, {{"plasma-apply-wallpaperimage", picture}});
        case Desktop::Xfce:
            return applyXfce(picture, run);
        case Desktop::Portal:
            return applyPortal(picture, run);
        case Desktop::None:
            break;
    }
    return false;
}

std::optional<fs::path> privateWallpaperFolder() {
    const fs::path base = com::xdg::baseFolder("XDG_DATA_HOME", ".local/share");
    if (base.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    // Errors here are ignored; makePrivateDirectory fails later if the base still cannot be used.
    fs::create_directories(base, error);
    fs::path folder = base;
    for (const char* part : {"Corvalent", "Tessaly", "Wallpaper"}) {
        folder /= part;
        // Each nested folder is made and checked in turn, so every level must be private to this
        // user.
        if (!makePrivateDirectory(folder)) {
            return std::nullopt;
        }
    }
    return folder;
}

std::optional<fs::path> copyIntoFolder(const std::string& source, const fs::path& folder) {
    const int from = openRegularFile(source);
    if (from < 0) {
        return std::nullopt;
    }
    fs::path created;
    const int to = createUnique(folder, extensionOf(source), created);
    bool copied = false;
    if (to >= 0) {
        copied = copyBytes(from, to);
        // A failing close also counts as a failed copy.
        copied = close(to) == 0 && copied;
    }
    close(from);
    if (!copied) {
        if (to >= 0) {
            // A partial copy is removed, so no stray prefixed file stays behind.
            unlink(created.c_str());
        }
        return std::nullopt;
    }
    return created;
}

bool setDesktopWallpaper(const std::string& source, const ToolRunner& run) {
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    const Desktop desktop = detectDesktop(current != nullptr ? current : "");
    if (desktop == Desktop::None || source.empty()) {
        return false;
    }
    const std::optional<fs::path> folder = privateWallpaperFolder();
    if (!folder) {
        return false;
    }
    const std::optional<fs::path> picture = copyIntoFolder(source, *folder);
    if (!picture) {
        return false;
    }
    // The copy is applied rather than the source, so the desktop keeps its picture if the source
    // later changes or moves.
    if (!applyWallpaper(desktop, picture->string(), run)) {
        unlink(picture->c_str());
        return false;
    }
    // Runs only after success, so a failed attempt leaves the previous copy in place.
    removeOlderCopies(*folder, *picture);
    return true;
}

}  // namespace quarvo::utility
