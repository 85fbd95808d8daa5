// Self-registration of the control libraries, read back through the registry functions.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "comlite/comlite.h"
#include "server_library.hpp"

namespace {

using testing_support::ServerLibrary;

// Reads one string value of a key below HKEY_CLASSES_ROOT. It gives nullopt when the key cannot be
// opened, when the query fails (a value larger than the 4096-byte buffer also fails) or when the
// value is not REG_SZ.
std::optional<std::string> readString(const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    char buffer[4096];
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    const LONG status =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // The key is closed before the status is checked, so no return path after a successful open
    // leaves the handle open.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        return std::nullopt;
    }
    // size counts a stored terminator: "1.0" saved with its NUL gives size 4, buffer[3] is '\0',
    // and the string keeps 3 characters.
    return std::string(buffer, size > 0 && buffer[size - 1] == '\0' ? size - 1 : size);
}

// True when the key can be opened; the handle is closed at once.
bool keyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Every key below the root with the values the scripts write, as "path|name" -> value.
void dump(const std::string& path, std::map<std::string, std::string>& out) {
    // Only these value names are read; a missing or non-string value leaves no entry.
    for (const char* name : {"", "AppID", "ThreadingModel", "Version"}) {
        if (auto value = readString(path, name)) {
            out[path + "|" + name] = *value;
        }
    }
    // Records the key itself, so a key holding none of the read values still takes part in the
    // comparison.
    out[path + "|<key>"] = "";
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) {
        return;
    }
    char child[512];
    // Enumerates subkeys by index until the call stops succeeding; the recursion visits the whole
    // tree depth first.
    for (DWORD i = 0; RegEnumKeyA(key, i, child, sizeof(child)) == ERROR_SUCCESS; ++i) {
        // At the root the path is empty, so children are named without a leading backslash, e.g.
        // CLSID, then CLSID\{...}.
        dump(path.empty() ? child : path + "\\" + child, out);
    }
    RegCloseKey(key);
}

// A sorted map of the whole tree, so two snapshots compare equal regardless of enumeration order.
std::map<std::string, std::string> dumpAll() {
    std::map<std::string, std::string> out;
    dump("", out);
    return out;
}

constexpr const char* kPaintClsid = "{8A0B4883-176C-4654-9DC7-73B31C3E9A9B}";
constexpr const char* kPaintAppId = "{43D1E816-3CCA-4CFC-B6D4-CC84F0227B32}";
constexpr const char* kPaintLibId = "{70F0300E-0844-4DB5-B2CA-740C7F3E1037}";

TEST(Registration, PaintLibraryWritesBothScriptsAndItsTypeLibrary) {
    ServerLibrary paint("QuarvoImagePaint");
    ASSERT_NE(paint.handle, nullptr) << paint.path;
    ASSERT_EQ(paint.registerServer(), S_OK);
    char resolved[4096];
    // InprocServer32 and ToolboxBitmap32 are expected to hold the resolved absolute module path,
    // so the test resolves the path the same way.
    ASSERT_NE(realpath(paint.path.c_str(), resolved), nullptr);
    const std::string module = resolved;
    const std::string clsid = std::string("CLSID\\") + kPaintClsid;

    struct Expected {
        std::string path;
        const char* name;
        std::string value;
    } expected[] = {
        {std::string("AppID\\") + kPaintAppId, "", "QuarvoImagePaint"},
        {"AppID\\QuarvoImagePaint.DLL", "AppID", kPaintAppId},
        {"QuarvoImagePaint.ImagePaint.1", "", "QuarvoImagePaint Class"},
        {"QuarvoImagePaint.ImagePaint.1\\CLSID", "", kPaintClsid},
        {"QuarvoImagePaint.ImagePaint", "", "QuarvoImagePaint Class"},
        {"QuarvoImagePaint.ImagePaint\\CLSID", "", kPaintClsid},
        {"QuarvoImagePaint.ImagePaint\\CurVer", "", "QuarvoImagePaint.ImagePaint.1"},
        {clsid, "", "QuarvoImagePaint Class"},
        {clsid, "AppID", kPaintAppId},
        {clsid + "\\ProgID", "", "QuarvoImagePaint.ImagePaint.1"},
        {clsid + "\\VersionIndependentProgID", "", "QuarvoImagePaint.ImagePaint"},
        {clsid + "\\InprocServer32", "", module},
        {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsid + "\\ToolboxBitmap32", "", module + ", 102"},
        {clsid + "\\MiscStatus", "", "0"},
        {clsid + "\\MiscStatus\\1", "", "132497"},
        {clsid + "\\TypeLib", "", kPaintLibId},
        {clsid + "\\Version", "", "1.0"},
        {std::string("TypeLib\\") + kPaintLibId + "\\1.0", "", "QuarvoImagePaint 1.0 Type Library"},
        {"Interface\\{83CA1934-932E-422C-BB3A-306002DE09DD}", "", "IImagePaint"},
        {"Interface\\{83CA1934-932E-422C-BB3A-306002DE09DD}\\TypeLib", "", kPaintLibId},
    };
    // A missing value reads as nullopt and fails the comparison; any mismatch prints the path and
    // the value name.
    for (const Expected& e : expected) {
        EXPECT_EQ(readString(e.path, e.name), e.value) << e.path << " [" << e.name << "]";
    }
    // These two keys are only checked for existence.
    EXPECT_TRUE(keyExists(clsid + "\\Programmable"));
    EXPECT_TRUE(keyExists(clsid + "\\Control"));
}

TEST(Registration, RegisterUnregisterRegisterLeavesTheSameKeys) {
    ServerLibrary view("QuarvoImageView");
    ServerLibrary utility("QuarvoImageUtility");
    ASSERT_EQ(utility.registerServer(), S_OK);  // a neighbour that must stay untouched
    ASSERT_EQ(view.registerServer(), S_OK);
    // Taken with the neighbour registered, so the final comparison also shows that its keys are
    // unchanged.
    const auto first = dumpAll();
    EXPECT_EQ(readString("CLSID\\{858CB9FB-21B3-4557-93E2-3C41A438E6CB}\\MiscStatus\\1", ""),
              "131473");
    EXPECT_TRUE(keyExists("Interface\\{CBE18C26-CC39-428E-87D8-03FE8B4809F0}"));

    // After this call, the view's class, ProgID, AppID, type library and interface keys checked
    // below must be gone.
    ASSERT_EQ(view.unregisterServer(), S_OK);
    EXPECT_FALSE(keyExists("CLSID\\{858CB9FB-21B3-4557-93E2-3C41A438E6CB}"));
    EXPECT_FALSE(keyExists("QuarvoImageView.ImageView"));
    EXPECT_FALSE(keyExists("QuarvoImageView.ImageView.1"));
    EXPECT_FALSE(keyExists("AppID\\{F88703D4-8132-452C-9FF0-486649621966}"));
    EXPECT_FALSE(keyExists("AppID\\QuarvoImageView.DLL"));
    EXPECT_FALSE(keyExists("TypeLib\\{2928C464-0548-41AE-B258-0C9EBEFD7830}"));
    EXPECT_FALSE(keyExists("Interface\\{FFB86F43-7B62-4AD0-8CD2-83B78EEB7EA6}"));
    // The shared parent keys and a class key outside the view's set must remain.
    EXPECT_TRUE(keyExists("CLSID"));
    EXPECT_TRUE(keyExists("AppID"));
    EXPECT_TRUE(keyExists("CLSID\\{10C15C02-A1D1-4464-9051-49FA6B36B045}"));

    ASSERT_EQ(view.registerServer(), S_OK);
    // Registering again must rebuild exactly the first snapshot: nothing missing and nothing left
    // over from the unregistration.
    EXPECT_EQ(dumpAll(), first);
}

TEST(Registration, RegisteredClassIsCreatedByProgIdThroughTheRuntime) {
    ServerLibrary convert("QuarvoImageConvert");
    ASSERT_EQ(convert.registerServer(), S_OK);
    CLSID clsid{};
    // Resolves the ProgID through the runtime, which reads the keys that registration wrote.
    ASSERT_EQ(CLSIDFromProgID(u"QuarvoImageConvert.ImageConvert", &clsid), S_OK);
    IDispatch* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    // Releases the one reference that CoCreateInstance returned.
    object->Release();
}

}  // namespace
