#include "support.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "kwotomania-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ScratchDir::remove(const std::string& name) const { fs::remove(path + "/" + name); }

GameRun runGame(const ScratchDir& dir, const std::string& input, int seconds) {
    const std::string inPath = dir.path + "/.stdin";
    const std::string outPath = dir.path + "/.stdout";
    dir.write(".stdin", input);
    pid_t child = fork();
    if (child == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || chdir(dir.path.c_str()) != 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        execl(KWOTOMANIA_BINARY, "kwotomania", static_cast<char*>(nullptr));
        _exit(127);
    }
    GameRun run;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = dir.read(".stdout");
    return run;
}

GameRun runCheck(const std::string& workDir, const std::vector<std::string>& args, bool asNobody) {
    std::vector<char*> argv{const_cast<char*>("kwotomania-check")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        bool ready = chdir(workDir.c_str()) == 0 &&
                     (!asNobody || (setgid(65534) == 0 && setuid(65534) == 0));
        if (ready) execv(KWOTOMANIA_CHECK_BINARY, argv.data());
        _exit(127);
    }
    close(out[1]);
    GameRun run;
    char buffer[4096];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

std::string repeatLines(const std::string& line, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += line + "\n";
    return bytes;
}
