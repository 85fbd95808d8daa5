/*
 * Exercises in-process activation through the registry. Tests write HKEY_CLASSES_ROOT entries,
 * then compare the results of CLSIDFromProgID and CoCreateInstance against the test server
 * library, including each failure code for bad paths, contexts and ProgIDs. runRegsvr spawns the
 * registration tool and captures its stdout and stderr through one pipe, so exit codes and
 * messages can be checked. Before each test the fixture deletes the stored class registry and
 * drops the cache, so entries from earlier tests do not carry over.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comlite/comlite.h"
#include "comlite/guid.hpp"
#include "comlite/registry.hpp"
#include "comlite/utf.hpp"
#include "test_server.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace reg = com::registry;

// {3C0B5E21-9A44-4F7D-B1E2-7A6D5C4B3A29}: a class nobody registers.
constexpr CLSID kUnknownClsid = {
    0x3C0B5E21, 0x9A44, 0x4F7D, {0xB1, 0xE2, 0x7A, 0x6D, 0x5C, 0x4B, 0x3A, 0x29}};

std::string classKey(const CLSID& clsid) {
    return "CLSID\\" + com::guidToString(clsid);
}

// ASSERT_TRUE needs a void function; a failed write returns from this helper and marks the test
// failed, but the caller keeps running.
void registerServerAt(const CLSID& clsid, const std::string& path) {
    ASSERT_TRUE(reg::setString(HKEY_CLASSES_ROOT, classKey(clsid) + "\\InprocServer32", "", path));
}

HRESULT createTestObject(const CLSID& clsid, ITestObject** object, DWORD context) {
    return CoCreateInstance(clsid, nullptr, context, kTestObjectIid,
                            reinterpret_cast<void**>(object));
}

struct ToolRun {
    // Stays -1 when the pipe or the spawn fails, the wait fails, or the child did not exit
    // normally.
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs the registration tool with the given arguments and extra environment entries.
ToolRun runRegsvr(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extraEnvironment = {}) {
    // The tool path doubles as argv[0]; the strings live in argumentStore, so the char pointers
    // stay valid through the spawn.
    std::vector<std::string> argumentStore{QUARVO_REGSVR};
    argumentStore.insert(argumentStore.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argumentStore) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // Extra entries come before the inherited ones, so a lookup that scans from the front finds an
    // override first.
    std::vector<std::string> environmentStore(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environmentStore.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environmentStore) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    ToolRun run;
    int pipeFds[2];
    // O_CLOEXEC keeps the raw pipe ends out of the child; only the dup2 copies on stdout and
    // stderr survive exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, QUARVO_REGSVR, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // After a failed spawn pid means nothing, so it is not waited on.
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

class Activation : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove(reg::folder() / "classes_root.reg");
        reg::discardCache();
    }
};

TEST_F(Activation, CreatesTheRegisteredServerByProgIdAndClsid) {
    registerServerAt(kTestServerClsid, COMLITE_TEST_SERVER);
    ASSERT_TRUE(reg::setString(HKEY_CLASSES_ROOT, std::string(kTestServerProgId) + "\\CLSID", "",
                               com::guidToString(kTestServerClsid)));

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"comlitetest.OBJECT.1", &clsid), S_OK);
    EXPECT_TRUE(clsid == kTestServerClsid);

    ITestObject* object = nullptr;
    ASSERT_EQ(createTestObject(clsid, &object, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Answer(), 42);
    // Zero means CoCreateInstance had already released the class object by the time it returned.
    EXPECT_EQ(object->FactoryReferences(), 0u);  // the class object was released
    object->Release();

    // CLSCTX_ALL includes the in-process context, so the same registration serves it.
    ASSERT_EQ(createTestObject(clsid, &object, CLSCTX_ALL), S_OK);
    object->Release();

    // Preset to a non-null value to show that a failed call clears the out pointer.
    void* unknown = &clsid;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &unknown),
              E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
}

TEST_F(Activation, UnregisteredClassesAndOtherContextsAreNotFound) {
    registerServerAt(kTestServerClsid, COMLITE_TEST_SERVER);
    ITestObject* object = nullptr;
    EXPECT_EQ(createTestObject(kUnknownClsid, &object, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    // Only an InprocServer32 entry exists, so a local-server request finds nothing.
    EXPECT_EQ(createTestObject(kTestServerClsid, &object, CLSCTX_LOCAL_SERVER),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(
        CoCreateInstance(kTestServerClsid, nullptr, CLSCTX_INPROC_SERVER, kTestObjectIid, nullptr),
        E_POINTER);

    // The server itself refuses a class that is not its own.
    registerServerAt(kUnknownClsid, COMLITE_TEST_SERVER);
    // The registry lookup succeeds here, so the error comes from the server's own
    // DllGetClassObject.
    EXPECT_EQ(createTestObject(kUnknownClsid, &object, CLSCTX_INPROC_SERVER),
              CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(Activation, LoadsOnlyAnAbsolutePathToALibraryFile) {
    const fs::path folder = reg::folder();
    const fs::path textFile = folder / "not-a-library.so";
    // The file has a library name but text content, so it cannot load as a library.
    std::ofstream(textFile) << "plain text\n";
    struct Case {
        std::string path;
        HRESULT expected;
    };
    const Case cases[] = {
        // Both would load if handed to dlopen: the runtime is already loaded under that
        // name, and the relative path leads to the server from the working folder.
        {"libcomlite.so", CO_E_DLLNOTFOUND},
        {fs::relative(COMLITE_TEST_SERVER, fs::current_path()).string(), CO_E_DLLNOTFOUND},
        {folder.string(), CO_E_DLLNOTFOUND},
        {"/nonexistent/server.so", CO_E_DLLNOTFOUND},
        {textFile.string(), CO_E_DLLNOTFOUND},
        {COMLITE_RUNTIME_LIBRARY, CO_E_ERRORINDLL},  // no DllGetClassObject
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case overwrites the same InprocServer32 value.
        registerServerAt(kTestServerClsid, c.path);
        ITestObject* object = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(createTestObject(kTestServerClsid, &object, CLSCTX_INPROC_SERVER), c.expected);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(object, nullptr);
        // For not-found cases, the captured stderr must name the path that failed.
        if (c.expected == CO_E_DLLNOTFOUND) {
            EXPECT_NE(messages.find(c.path), std::string::npos) << messages;
        }
    }
}

TEST_F(Activation, ProgIdLookupFailures) {
    CLSID clsid{};
    // A braced GUID string is parsed directly, with no registry entry needed.
    EXPECT_EQ(CLSIDFromProgID(u"{3C0B5E21-9A44-4F7D-B1E2-7A6D5C4B3A29}", &clsid), S_OK);
    EXPECT_TRUE(clsid == kUnknownClsid);

    // The key path exists, yet the ProgID "Outer\\Inner" must still fail below.
    ASSERT_TRUE(reg::setString(HKEY_CLASSES_ROOT, "Outer\\Inner\\CLSID", "",
                               com::guidToString(kUnknownClsid)));
    ASSERT_TRUE(reg::setString(HKEY_CLASSES_ROOT, "Broken.Class\\CLSID", "", "not a guid"));
    // The cases are an absent key, an empty name, a nested path, and a value that is not a GUID.
    for (const char16_t* progId : {u"Nobody.Registered", u"", u"Outer\\Inner", u"Broken.Class"}) {
        SCOPED_TRACE(com::toUtf8(progId));
        // Preset so that each failure is seen to reset the output to GUID_NULL.
        clsid = kUnknownClsid;
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), CO_E_CLASSSTRING);
        EXPECT_TRUE(clsid == GUID_NULL);
    }
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
}

TEST_F(Activation, RegistrationToolRegistersAndUnregisters) {
    // The tool prints and stores the canonical path, so expectations use it while the call passes
    // the path as given.
    const std::string server = fs::canonical(COMLITE_TEST_SERVER).string();
    ToolRun run = runRegsvr({COMLITE_TEST_SERVER});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "registered " + server + "\n");
    EXPECT_EQ(
        reg::getString(HKEY_CLASSES_ROOT, classKey(kTestServerClsid) + "\\InprocServer32", ""),
        server);

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(com::utf8ToUtf16(kTestServerProgId).c_str(), &clsid), S_OK);
    ITestObject* object = nullptr;
    ASSERT_EQ(createTestObject(clsid, &object, CLSCTX_INPROC_SERVER), S_OK);
    EXPECT_EQ(object->Answer(), 42);
    object->Release();

    run = runRegsvr({"-u", server});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "unregistered " + server + "\n");
    // Unregistering also removes the ProgID mapping, as the lookup below shows.
    EXPECT_FALSE(reg::keyExists(HKEY_CLASSES_ROOT, classKey(kTestServerClsid)));
    EXPECT_EQ(CLSIDFromProgID(com::utf8ToUtf16(kTestServerProgId).c_str(), &clsid),
              CO_E_CLASSSTRING);
}

TEST_F(Activation, RegistrationToolReportsEveryFailure) {
    const std::string server = fs::canonical(COMLITE_TEST_SERVER).string();
    // The tool goes on past the first two failures and still registers the server, but exits 1
    // because something failed.
    ToolRun run = runRegsvr({"/nonexistent/server.so", COMLITE_RUNTIME_LIBRARY, server});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("/nonexistent/server.so"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("does not export DllRegisterServer"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("registered " + server), std::string::npos) << run.output;

    // A registry folder that cannot be created makes the server's registration fail.
    const fs::path blocker = reg::folder() / "blocker";
    std::ofstream(blocker) << "a file, not a folder\n";
    // The override applies only to the child process.
    run = runRegsvr({server}, {"COMLITE_REGISTRY_DIR=" + (blocker / "registry").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("0x80040151"), std::string::npos) << run.output;  // WRITEREGDB

    // A missing argument and an unknown option are usage errors with exit code 2.
    EXPECT_EQ(runRegsvr({}).exitCode, 2);
    EXPECT_EQ(runRegsvr({"-x", server}).exitCode, 2);
}

}  // namespace
