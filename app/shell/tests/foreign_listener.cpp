// Another user's listener on a socket path: binds the socket as the starting user (so the
// socket file belongs to that user), takes on the given user id, then listens. Prints
// "listening" once ready, then writes every byte it is sent to standard output, until it
// is killed. Starting it needs the right to change user (root).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <socket path> <user id>\n", argv[0]);
        return 2;
    }
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    const auto user = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
    // The peer's credentials are the ones the socket has when it starts listening.
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        setgid(user) != 0 || setuid(user) != 0 || listen(listener, 8) != 0) {
        std::perror("foreign listener");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        char buffer[4096];
        ssize_t size = 0;
        while (connection >= 0 && (size = read(connection, buffer, sizeof buffer)) > 0) {
            std::fwrite(buffer, 1, static_cast<size_t>(size), stdout);
            std::fflush(stdout);
        }
        close(connection);
    }
}
