/*
 * Starts an Xorg process with its files in a fresh temporary folder and waits for it to report its
 * display number through a pipe. The constructor returns only once that number has arrived;
 * otherwise it gathers the log text, stops the server and throws. The same stop serves the
 * destructor: it ends and reaps the process, then deletes the folder, so anything wanted from the
 * logs must be read before it.
 */
#include "tests/glarvix/dummy_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 30000;

std::string makeTempFolder() {
    const char* dir = getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/glarvix-x.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder: " + std::string(strerror(errno)));
    }
    return name.data();
}

}  // namespace

DummyXServer::DummyXServer(const std::string& configPath) : folder_(makeTempFolder()) {
    // An empty configuration directory keeps the machine's own snippets out.
    const std::string configDir = folder_ + "/xorg.conf.d";
    std::filesystem::create_directory(configDir);
    const std::string logPath = folder_ + "/Xorg.log";
    const std::string outputPath = folder_ + "/Xorg.out";

    int ready[2];
    if (pipe(ready) != 0) {
        throw std::runtime_error("pipe failed: " + std::string(strerror(errno)));
    }
    // The pipe's write end stays open across fork and exec, so its descriptor number, passed as
    // text, is still valid in the server.
    std::vector<std::string> args = {"Xorg",     "-displayfd", std::to_string(ready[1]),
                                     "-noreset", "-nolisten",  "tcp",
                                     "-config",  configPath,   "-configdir",
                                     configDir,  "-logfile",   logPath};
    std::vector<char*> argv;
    for (std::string& word : args) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed: " + std::string(strerror(errno)));
    }
    if (pid_ == 0) {
        // Tied to the thread that forked: the signal is sent when that thread ends, even if the
        // rest of the process lives on.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ready[0]);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held this end open, a dead server would cause no end of file, and the loop
    // below would wait out its full timeout.
    close(ready[1]);

    // The server writes its display number once it accepts clients; end of file means it died.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // One read may return only part of the line: "1" followed by "2\n" gives display ":12". Only
    // the newline proves the number is complete.
    while (number.find('\n') == std::string::npos) {
        // Recomputed on each round so that the limit covers the whole wait: after 12000 ms, poll
        // gets at most 18000.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        char chunk[32];
        const ssize_t got = read(ready[0], chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        number.append(chunk, static_cast<size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        // Read before stop, which deletes the logs. stop is called explicitly because a
        // constructor that throws does not run its own class's destructor.
        const std::string tail = logTail();
        stop();
        throw std::runtime_error("the X server did not start:\n" + tail);
    }
    display_ = ":" + number.substr(0, number.find('\n'));
}

DummyXServer::~DummyXServer() { stop(); }

void DummyXServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Zero means the server is still running. It gets ten seconds to shut down on SIGTERM
        // before SIGKILL, and is reaped either way.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Keeps a repeated call from signalling a process id that is no longer ours.
        pid_ = -1;
    }
    // The error_code overload reports a failed removal here instead of throwing a filesystem error
    // out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string DummyXServer::logTail() const {
    std::string text;
    for (const char* name : {"/Xorg.out", "/Xorg.log"}) {
        std::ifstream in(folder_ + name);
        std::stringstream content;
        content << in.rdbuf();
        text += content.str();
    }
    // Keeps the end: of 5000 characters the first 1000 go. The server log comes last, so a long
    // one displaces the captured output.
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}
