/*
 * Test helpers that create and remove a scratch folder under /tmp, read and write whole files as
 * bytes or text, run shell command lines with their combined output, and start or wait for
 * programs. RunCommand is the base that HaveTool builds on, and ShellQuote wraps single arguments
 * in quotes before they are joined into such command lines. StartProgram and WaitProgram form a
 * pair: the process id returned by the first must be reaped by the second. When the tests run as
 * root, RunInUnprivilegedChild and UnprivilegedPrefix switch to uid and gid 65534, so file
 * permissions apply to that code. WaitUntil polls a condition until it holds or a deadline passes.
 */
#include "support/test_files.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

TempDir::TempDir()
{
    // mkdtemp rewrites the six X's in place, so the template must be a writable array and not a
    // pointer to a string literal.
    char tmpl[] = "/tmp/qz_test_XXXXXX";
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // The error_code overload keeps remove_all from throwing inside a destructor, and a failed
    // removal is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileText(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    // If the file cannot be opened the stream is bad, the iterator range is empty and the result
    // is "" instead of an error; binary mode keeps every byte unchanged.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& p)
{
    std::string s = ReadFileText(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void WriteFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& data)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    // Only the stream state after the write is checked, so a file that cannot be opened also ends
    // in "cannot write".
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!f)
        throw std::runtime_error("cannot write " + p.string());
}

void WriteFileText(const std::filesystem::path& p, const std::string& text)
{
    WriteFileBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

CommandResult RunCommand(const std::string& commandLine)
{
    CommandResult r;
    // " 2>&1" sends stderr into the same pipe. If popen fails, the result keeps exitCode -1 and
    // empty output.
    FILE* p = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    const int status = ::pclose(p);
    // A command that ends by a signal reports -1, the same as a failed popen.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool HaveTool(const std::string& name)
{
    return RunCommand("command -v " + ShellQuote(name) + " >/dev/null").exitCode == 0;
}

std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        // Within single quotes only the quote itself is special, so each ' closes the quote, adds
        // an escaped quote and reopens it: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

int RunInUnprivilegedChild(const std::function<int()>& fn)
{
    // Flushing every C stream before fork keeps buffered output from being written twice, once by
    // each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Groups go first and the gid before the uid, because after setuid the process may no
        // longer change its gid. Any failure ends the child with 100, so fn never runs with root
        // rights; _exit skips the exit handlers copied from the parent.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(fn());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& outputFile)
{
    std::vector<std::string> env;
    // Each inherited entry whose name also appears in environment is dropped, so the extra setting
    // replaces it instead of appearing twice: PATH=/x removes the inherited PATH.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& extra : environment)
            replaced = replaced || extra.substr(0, extra.find('=')) == name;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> args, envs;
    // The char* arrays point into argv and env, which stay alive until posix_spawn returns.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output opens outputFile truncated, then fd 2 becomes a copy of fd 1, so both
    // streams share one file. This only works in this order.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const int r = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envs.data());
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

int WaitProgram(int pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // Death by a signal maps to 128 + the signal number, as shells report it: SIGKILL (9) gives
    // 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is polled every 5 ms and asked once more after time runs out, so a timeout of
    // 0 checks once and never sleeps.
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (condition())
            return true;
        ::usleep(5000);
    }
    return condition();
}

std::string UnprivilegedPrefix()
{
    // When not root, the tests already run without privileges, so no prefix is needed.
    return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

}  // namespace testsupport
