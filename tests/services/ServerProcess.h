#pragma once
// The game server executable started by a test, with its stdout on a pipe.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace gameserver::testing {

inline const std::string kServerExe = std::string(ZIPFOOT_BINARY_DIR) + "/zipfoot-gameserver";

// Starts the executable with these arguments; returns its pid.
inline pid_t Spawn(const std::vector<std::string>& args, int* outFd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kServerExe.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kServerExe.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    *outFd = fds[0];
    return pid;
}

inline std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

// Starts the server on any free loopback port; *port is 0 when it did not say where it listens.
inline pid_t SpawnServing(const std::vector<std::string>& common, int* out, int* port) {
    auto args = common;
    args.insert(args.end(), {"--listen", "127.0.0.1:0", "--quiet"});
    pid_t pid = Spawn(args, out);
    std::string line = pid > 0 ? ReadLine(*out) : std::string();
    auto at = line.find("127.0.0.1:");
    *port = at == std::string::npos ? 0 : std::stoi(line.substr(at + 10));
    return pid;
}

inline int Finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace gameserver::testing
