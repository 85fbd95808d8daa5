// Runs a program in a sandbox that refuses some system calls, as a system-call filter whose
// allow-list lacks them does: each named call fails at once with the given error.
// Usage: refusing_calls CALL=ERROR[,CALL=ERROR...] PROGRAM [ARGUMENTS...]
//   CALL: rename, renameat, renameat2, link, linkat; ERROR: EPERM, EROFS, ENOSYS, EACCES
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::map<std::string, long> kCalls = {
    {"rename", SYS_rename}, {"renameat", SYS_renameat}, {"renameat2", SYS_renameat2},
    {"link", SYS_link},     {"linkat", SYS_linkat},
};
const std::map<std::string, int> kErrors = {
    {"EPERM", EPERM}, {"EROFS", EROFS}, {"ENOSYS", ENOSYS}, {"EACCES", EACCES}};

// The filter: calls of another architecture pass, each named call fails with its error,
// everything else passes.
std::vector<sock_filter> Filter(const std::vector<std::pair<long, int>>& refused) {
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const auto& [call, error] : refused) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
        program.push_back(
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & 0xFFFF)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CALL=ERROR[,CALL=ERROR...] PROGRAM [ARGUMENTS...]\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::pair<long, int>> refused;
    std::istringstream rules(argv[1]);
    for (std::string rule; std::getline(rules, rule, ',');) {
        const std::size_t equals = rule.find('=');
        const auto call = kCalls.find(rule.substr(0, equals));
        const auto error =
            equals == std::string::npos ? kErrors.end() : kErrors.find(rule.substr(equals + 1));
        if (call == kCalls.end() || error == kErrors.end()) {
            std::fprintf(stderr, "%s: unknown rule %s\n", argv[0], rule.c_str());
            return 2;
        }
        refused.emplace_back(call->second, error->second);
    }
    std::vector<sock_filter> program = Filter(refused);
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::fprintf(stderr, "%s: no filter: %s\n", argv[0], std::strerror(errno));
        return 2;
    }
    ::execv(argv[2], argv + 2);
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[2], std::strerror(errno));
    return 127;
}
