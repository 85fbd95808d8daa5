/*
 * Registers and unregisters a control library by playing fixed registry scripts against
 * HKEY_CLASSES_ROOT. Each script is a parent-first list of keys whose paths and values contain
 * %NAME% parameters; substitute fills these from the class record and the module path.
 * Registration writes the AppID, class, type-library and per-interface scripts in that order.
 * Unregistration removes them in the reverse order, skipping shared root keys. Both stop at the
 * first failure.
 */
#include "controls/registration.hpp"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "comlite-server/module.hpp"
#include "comlite/guid.hpp"
#include "comlite/interfaces.hpp"
#include "comlite/registry.hpp"

namespace controls {

namespace {

// Plain keys are created on registration and deleted with their whole subtree on unregistration.
enum KeyRule : uint8_t {
    Plain = 0,
    NeverRemove = 1,  // stays on unregistration
    RemoveFirst = 2,  // removed whole before it is written
};

struct NamedValue {
    std::string_view name;
    std::string_view value;
};

// One key of a registry script. Values may hold the replaceable parameters %MODULE%,
// %APPID% and %OLEMISC%, and the names %LIBRARY%, %CLASS%, %CLSID% and %LIBID%.
struct ScriptKey {
    std::string_view path;
    // When false, only the key itself is created, as for bare container keys.
    bool hasDefault;
    std::string_view defaultValue;
    NamedValue named;  // empty name: none
    KeyRule rule;
};

// Script 101: the AppID.
constexpr ScriptKey kAppIdScript[] = {
    {"AppID", false, "", {}, NeverRemove},
    {"AppID\\%APPID%", true, "%LIBRARY%", {}, Plain},
    {"AppID\\%LIBRARY%.DLL", false, "", {"AppID", "%APPID%"}, Plain},
};

// Script 103: the class.
constexpr ScriptKey kClassScript[] = {
    {"%LIBRARY%.%CLASS%.1", true, "%LIBRARY% Class", {}, Plain},
    {"%LIBRARY%.%CLASS%.1\\CLSID", true, "%CLSID%", {}, Plain},
    {"%LIBRARY%.%CLASS%", true, "%LIBRARY% Class", {}, Plain},
    {"%LIBRARY%.%CLASS%\\CLSID", true, "%CLSID%", {}, Plain},
    {"%LIBRARY%.%CLASS%\\CurVer", true, "%LIBRARY%.%CLASS%.1", {}, Plain},
    {"CLSID", false, "", {}, NeverRemove},
    {"CLSID\\%CLSID%", true, "%LIBRARY% Class", {"AppID", "%APPID%"}, RemoveFirst},
    {"CLSID\\%CLSID%\\ProgID", true, "%LIBRARY%.%CLASS%.1", {}, Plain},
    {"CLSID\\%CLSID%\\VersionIndependentProgID", true, "%LIBRARY%.%CLASS%", {}, Plain},
    {"CLSID\\%CLSID%\\Programmable", false, "", {}, RemoveFirst},
    {"CLSID\\%CLSID%\\InprocServer32", true, "%MODULE%", {"ThreadingModel", "Apartment"}, Plain},
    {"CLSID\\%CLSID%\\Control", false, "", {}, RemoveFirst},
    {"CLSID\\%CLSID%\\ToolboxBitmap32", true, "%MODULE%, 102", {}, RemoveFirst},
    {"CLSID\\%CLSID%\\MiscStatus", true, "0", {}, Plain},
    {"CLSID\\%CLSID%\\MiscStatus\\1", true, "%OLEMISC%", {}, Plain},
    {"CLSID\\%CLSID%\\TypeLib", true, "%LIBID%", {}, Plain},
    {"CLSID\\%CLSID%\\Version", true, "1.0", {}, Plain},
};

// The type library's keys, as the platform's type-library registration writes them.
constexpr ScriptKey kTypeLibScript[] = {
    {"TypeLib", false, "", {}, NeverRemove},
    {"TypeLib\\%LIBID%", false, "", {}, Plain},
    {"TypeLib\\%LIBID%\\1.0", true, "%LIBRARY% 1.0 Type Library", {}, Plain},
    {"TypeLib\\%LIBID%\\1.0\\FLAGS", true, "0", {}, Plain},
    {"TypeLib\\%LIBID%\\1.0\\0", false, "", {}, Plain},
    {"TypeLib\\%LIBID%\\1.0\\0\\linux64", true, "%MODULE%", {}, Plain},
    {"TypeLib\\%LIBID%\\1.0\\HELPDIR", true, "%MODULEDIR%", {}, Plain},
};

// Written once per interface of the class, with %IID% and %INTERFACE% added. It points marshalling
// at the %PSOA% class and the interface at the library's type library.
constexpr ScriptKey kInterfaceScript[] = {
    {"Interface", false, "", {}, NeverRemove},
    {"Interface\\%IID%", true, "%INTERFACE%", {}, Plain},
    {"Interface\\%IID%\\ProxyStubClsid", true, "%PSOA%", {}, Plain},
    {"Interface\\%IID%\\ProxyStubClsid32", true, "%PSOA%", {}, Plain},
    {"Interface\\%IID%\\TypeLib", true, "%LIBID%", {"Version", "1.0"}, Plain},
};

using Substitutions = std::vector<std::pair<std::string_view, std::string>>;

// Replaces each %NAME% in one pass, so that text a value brings in (a path with a "%",
// say) is never taken for a parameter.
std::string substitute(std::string_view text, const Substitutions& subs) {
    std::string out;
    size_t pos = 0;
    // Scans left to right. At a '%', the first listed name that matches is replaced; otherwise the
    // character is copied, so an unknown %NAME% stays as literal text. With %LIBRARY% = Lib and
    // %CLASS% = Cls, "%LIBRARY%.%CLASS%.1" becomes "Lib.Cls.1".
    while (pos < text.size()) {
        bool replaced = false;
        if (text[pos] == '%') {
            for (const auto& [name, value] : subs) {
                if (text.substr(pos, name.size()) == name) {
                    out += value;
                    pos += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out += text[pos++];
        }
    }
    return out;
}

HRESULT writeScript(std::span<const ScriptKey> script, const Substitutions& subs) {
    namespace reg = com::registry;
    for (const ScriptKey& key : script) {
        const std::string path = substitute(key.path, subs);
        // Deleting first drops any subkeys and values left by an earlier registration.
        if (key.rule == RemoveFirst) {
            reg::deleteTree(HKEY_CLASSES_ROOT, path);
        }
        bool ok = reg::createKey(HKEY_CLASSES_ROOT, path);
        if (ok && key.hasDefault) {
            ok = reg::setString(HKEY_CLASSES_ROOT, path, "", substitute(key.defaultValue, subs));
        }
        if (ok && !key.named.name.empty()) {
            ok = reg::setString(HKEY_CLASSES_ROOT, path, std::string(key.named.name),
                                substitute(key.named.value, subs));
        }
        // Stops at the first failed key; keys already written stay in the registry.
        if (!ok) {
            return REGDB_E_WRITEREGDB;
        }
    }
    return S_OK;
}

HRESULT removeScript(std::span<const ScriptKey> script, const Substitutions& subs) {
    namespace reg = com::registry;
    // Walks the script backwards so child keys are handled before their parents. A key that is
    // already gone is skipped rather than treated as an error.
    for (auto it = script.rbegin(); it != script.rend(); ++it) {
        if (it->rule == NeverRemove) {
            continue;
        }
        const std::string path = substitute(it->path, subs);
        if (reg::keyExists(HKEY_CLASSES_ROOT, path) && !reg::deleteTree(HKEY_CLASSES_ROOT, path)) {
            return REGDB_E_WRITEREGDB;
        }
    }
    return S_OK;
}

Substitutions librarySubstitutions(const ControlClassInfo& info, const std::string& modulePath) {
    char misc[16];
    // The status bits are written as a decimal string; 16 bytes hold any 32-bit value plus its
    // terminator.
    std::snprintf(misc, sizeof(misc), "%u", info.oleMisc);
    return {
        {"%MODULEDIR%", std::filesystem::path(modulePath).parent_path().string()},
        {"%MODULE%", modulePath},
        {"%APPID%", com::guidToString(info.appid)},
        {"%OLEMISC%", misc},
        {"%LIBRARY%", std::string(info.library)},
        {"%CLASS%", std::string(info.className)},
        {"%CLSID%", com::guidToString(info.clsid)},
        {"%LIBID%", com::guidToString(info.libid)},
        {"%PSOA%", com::guidToString(CLSID_PSOAInterface)},
    };
}

// Takes the library substitutions by value and extends the copy, so each interface gets its own
// %IID% and %INTERFACE%.
Substitutions interfaceSubstitutions(Substitutions subs, const com::InterfaceInfo& iface) {
    subs.emplace_back("%IID%", com::guidToString(iface.iid));
    subs.emplace_back("%INTERFACE%", std::string(iface.name));
    return subs;
}

std::vector<const com::InterfaceInfo*> interfacesOf(const ControlClassInfo& info) {
    // The dual interface is always listed; the event interface is listed only when the class has
    // one.
    std::vector<const com::InterfaceInfo*> list{info.dual};
    if (info.events != nullptr) {
        list.push_back(info.events);
    }
    return list;
}

HRESULT registerTypeLibrary(const ControlClassInfo& info, const Substitutions& subs) {
    // Writes the type-library keys first, then each interface's keys; after a failure, the
    // remaining interfaces are skipped.
    HRESULT hr = writeScript(kTypeLibScript, subs);
    for (const com::InterfaceInfo* iface : interfacesOf(info)) {
        if (SUCCEEDED(hr)) {
            hr = writeScript(kInterfaceScript, interfaceSubstitutions(subs, *iface));
        }
    }
    return hr;
}

HRESULT unregisterTypeLibrary(const ControlClassInfo& info, const Substitutions& subs) {
    HRESULT hr = S_OK;
    for (const com::InterfaceInfo* iface : interfacesOf(info)) {
        if (SUCCEEDED(hr)) {
            hr = removeScript(kInterfaceScript, interfaceSubstitutions(subs, *iface));
        }
    }
    // Interface keys are removed before the type-library keys, the reverse of registration.
    return SUCCEEDED(hr) ? removeScript(kTypeLibScript, subs) : hr;
}

}  // namespace

HRESULT registerServer(const ControlClassInfo& info, const std::string& modulePath) {
    const Substitutions subs = librarySubstitutions(info, modulePath);
    HRESULT hr = writeScript(kAppIdScript, subs);
    if (SUCCEEDED(hr)) {
        hr = writeScript(kClassScript, subs);
    }
    if (SUCCEEDED(hr)) {
        hr = registerTypeLibrary(info, subs);
    }
    return hr;
}

HRESULT unregisterServer(const ControlClassInfo& info) {
    // The module path comes from the running module. No script path uses %MODULE% or %MODULEDIR%,
    // so the keys found are the same as at registration.
    const Substitutions subs = librarySubstitutions(info, comserver::currentModulePath());
    // Removes the class keys, then the type library, then the AppID: the reverse of
    // registerServer.
    HRESULT hr = removeScript(kClassScript, subs);
    if (SUCCEEDED(hr)) {
        hr = unregisterTypeLibrary(info, subs);
    }
    if (SUCCEEDED(hr)) {
        hr = removeScript(kAppIdScript, subs);
    }
    return hr;
}

}  // namespace controls
