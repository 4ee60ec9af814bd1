#pragma once
// Small helpers for tests that touch the file system or run outside checkers.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A private folder under /tmp, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFileText(const std::filesystem::path& p);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& data);
void WriteFileText(const std::filesystem::path& p, const std::string& text);

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};
// Runs a shell command line.
CommandResult RunCommand(const std::string& commandLine);
// True when a program of that name is on the PATH.
bool HaveTool(const std::string& name);
// Runs fn in a child process and gives its result as the exit status (-1 when the child
// did not exit normally). As root the child first becomes the unprivileged user "nobody",
// so file permissions bind it as they bind a user.
int RunInUnprivilegedChild(const std::function<int()>& fn);
// The command line prefix that runs a program as "nobody" when the tests run as root ("" otherwise).
std::string UnprivilegedPrefix();
// Starts a program (argv[0] is its path) with extra "NAME=value" settings added to the
// environment; its standard output and error go to outputFile. Returns its process id.
int StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& outputFile);
// Waits for a started program: its exit code, or 128 + the signal that killed it.
int WaitProgram(int pid);
// Waits up to timeoutMs for condition, looking every few milliseconds; its last answer.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
// Quotes a path for the shell.
std::string ShellQuote(const std::string& s);

}  // namespace testsupport
