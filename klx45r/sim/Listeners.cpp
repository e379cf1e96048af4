/*
 * Opens, takes over and closes the stream sockets on which the emulator waits for clients.
 * InheritedListeners picks up descriptors passed by systemd, while ListenUnix and ListenLoopback
 * make their own, and each result is a Listener holding the descriptor and a name. The sockets are
 * non-blocking, so a poll loop can accept from them without getting stuck, and they are closed on
 * exec. On failure the two Listen functions close their descriptor, set error and leave listener
 * untouched.
 */
#include "Listeners.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace klx45r::sim {
namespace {

constexpr int kBacklog = 128;
// systemd passes its sockets from this descriptor on.
constexpr int kFirstInheritedFd = 3;

std::string ErrnoText() {
    return std::strerror(errno);
}

// The zeroed structure and the limit of one byte less than sun_path keep the path terminated. A
// longer path would be cut, so its length has to be checked before it gets here.
sockaddr_un UnixAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Inherited sockets come with whatever flags they were given; the ones made here get both flags
// when they are created.
void MakeNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// True when a socket file is there and nobody takes connections at it.
bool StaleSocket(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return false;
    }
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = UnixAddress(path);
    // Only a refused connection counts as stale. Any other failure, such as missing permission,
    // returns false and the file stays. errno is read before close can change it.
    const bool refused =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED;
    close(probe);
    return refused;
}

} // namespace

std::vector<Listener> InheritedListeners() {
    std::vector<Listener> listeners;
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    // The variables count only when they name this process; a parent's may have been passed down.
    // With LISTEN_FDS=2, descriptors 3 and 4 are taken.
    if (pid == nullptr || count == nullptr || std::atol(pid) != static_cast<long>(getpid())) {
        return listeners;
    }
    const int fds = std::atoi(count);
    for (int fd = kFirstInheritedFd; fd < kFirstInheritedFd + fds; ++fd) {
        MakeNonBlocking(fd);
        // The empty path keeps CloseListener from removing a socket file that belongs to systemd.
        listeners.push_back(Listener{fd, "the socket of systemd", std::string()});
    }
    // Not for the programs this one might start.
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    return listeners;
}

bool ListenUnix(const std::string& path, Listener& listener, std::string& error) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "no socket: " + ErrnoText();
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a symbolic link is turned down as well, even one that leads
    // to a socket.
    if (lstat(path.c_str(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
        error = path + ": not a socket; move it away or name another path with --socket";
        close(fd);
        return false;
    }
    const sockaddr_un address = UnixAddress(path);
    // Only the user who runs the emulator may connect.
    const mode_t mask = umask(0077);
    int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (bound != 0 && errno == EADDRINUSE && StaleSocket(path)) {
        unlink(path.c_str());
        bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    umask(mask);
    if (bound != 0 || listen(fd, kBacklog) != 0) {
        error = path + ": " +
                (errno == EADDRINUSE ? std::string("another emulator serves it") : ErrnoText());
        close(fd);
        return false;
    }
    listener = Listener{fd, path, path};
    return true;
}

bool ListenLoopback(std::uint16_t port, Listener& listener, std::string& error) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "no socket: " + ErrnoText();
        return false;
    }
    const int on = 1;
    // Lets a restarted emulator bind its port while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // getsockname overwrites address with the port really bound, so with port 0 the listener's
    // name shows the one the system chose.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
        listen(fd, kBacklog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        error = "127.0.0.1:" + std::to_string(port) + ": " + ErrnoText();
        close(fd);
        return false;
    }
    listener = Listener{fd, "127.0.0.1:" + std::to_string(ntohs(address.sin_port)), std::string()};
    return true;
}

void CloseListener(const Listener& listener) {
    close(listener.fd);
    if (!listener.socketPath.empty()) {
        unlink(listener.socketPath.c_str());
    }
}

} // namespace klx45r::sim
