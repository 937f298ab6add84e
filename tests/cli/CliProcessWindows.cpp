// Runs the built vantorelle-cli.exe through Win32 calls: CreateProcess with pipes for
// its standard streams, one thread draining stderr while this one reads stdout, and a
// console of the child's own for Ctrl-C.

#include "cli/CliProcess.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <thread>

namespace vt::test {
namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + " failed, error " + std::to_string(GetLastError()));
}

// One pipe; the end that stays in this process is not inherited by the child.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    explicit Pipe(bool childReads) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        Check(CreatePipe(&read, &write, &inherit, 0), "CreatePipe");
        Check(SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0), "SetHandleInformation");
    }
};

void Close(HANDLE& h) {
    if (h != nullptr) CloseHandle(h);
    h = nullptr;
}

// Reads until the child's end is closed or `onMore`, called after each read, says
// to stop.
template <typename OnMore>
void DrainInto(HANDLE from, std::string& into, OnMore onMore) {
    std::array<char, 4096> buffer;
    DWORD n = 0;
    while (ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) && n > 0) {
        into.append(buffer.data(), n);
        if (!onMore()) return;
    }
}

// The command line as the C runtime of the child splits it again: arguments with
// blanks or quotes are quoted, backslashes before a quote doubled.
std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char ch : arg) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(ch == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += ch;
    }
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

bool SameName(const std::string& entry, const std::string& other) {
    const auto length = entry.find('=', 1);
    if (length == std::string::npos || other.size() <= length || other[length] != '=') return false;
    // Windows' variable names ignore case.
    return std::equal(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(length), other.begin(),
                      [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
}

// The test's environment with `extra` NAME=value entries added or replaced, as the
// block CreateProcess takes: each entry ended by a NUL, the block by another.
std::string ChildEnvironment(const std::vector<std::string>& extra) {
    std::string block;
    char* const strings = GetEnvironmentStringsA();
    for (const char* e = strings; *e != '\0'; e += std::char_traits<char>::length(e) + 1) {
        const std::string entry(e);
        if (std::none_of(extra.begin(), extra.end(), [&](const auto& x) { return SameName(entry, x); })) {
            block += entry + '\0';
        }
    }
    FreeEnvironmentStringsA(strings);
    for (const auto& x : extra) block += x + '\0';
    return block + '\0';
}

// Wine, on a busy machine, at times fails to start a process with ERROR_INTERNAL_ERROR
// and starts it the next time: that is the harness's trouble, not the program's.
bool StartChild(std::string& commandLine, std::string& environment, STARTUPINFOA& startup,
                PROCESS_INFORMATION& child) {
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(VT_CLI_PATH, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                           environment.data(), nullptr, &startup, &child)) {
            return true;
        }
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) return false;
        Sleep(200);
    }
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const CliRunOptions& options) {
    if (options.terminal) throw std::runtime_error("RunCli: no terminal runs on Windows (TerminalRunsSupported)");
    // A process cannot stop itself for the test to act meanwhile: there are no signals.
    if (options.whileStopped || options.closeOutputWhileStopped) {
        throw std::runtime_error("RunCli: no stopped children on Windows");
    }
    if (!options.outputPath.empty()) throw std::runtime_error("RunCli: no output to a file on Windows");
    Pipe in(true), out(false), err(false);

    std::string commandLine = QuoteArgument(VT_CLI_PATH);
    for (const auto& a : args) {
        commandLine += ' ';
        commandLine += QuoteArgument(a);
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read;
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    PROCESS_INFORMATION child{};
    std::string environment = ChildEnvironment(options.environment);
    // A console of its own (without a window), so that InterruptCli can press Ctrl-C
    // in it and reach the child alone.
    Check(StartChild(commandLine, environment, startup, child), "CreateProcess");
    Close(child.hThread);
    Close(in.read);
    Close(out.write);
    Close(err.write);

    if (!options.input.empty()) {
        DWORD written = 0;
        Check(WriteFile(in.write, options.input.data(), static_cast<DWORD>(options.input.size()), &written, nullptr) &&
                  written == options.input.size(),
              "write to child");
    }
    Close(in.write);

    CliRun run;
    const auto pid = static_cast<pid_t>(child.dwProcessId);
    std::thread errReader([&] {
        DrainInto(err.read, run.err, [&] {
            if (options.onErrorOutput) options.onErrorOutput(pid, run.err);
            return true;
        });
    });
    // Ends the child when the deadline passes first; woken early once it has ended.
    std::thread watchdog;
    if (options.deadline.count() > 0) {
        watchdog = std::thread([&] {
            if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(options.deadline.count())) == WAIT_TIMEOUT) {
                run.killedAtDeadline = true;
                TerminateProcess(child.hProcess, 128 + 9);
            }
        });
    }
    DrainInto(out.read, run.out, [&] {
        if (options.onOutput) options.onOutput(pid, run.out);
        return !options.closeOutputAfterFirstOutput;
    });
    // At once: the reader may be going away while the child still writes.
    Close(out.read);
    errReader.join();
    Close(err.read);

    WaitForSingleObject(child.hProcess, INFINITE);
    if (watchdog.joinable()) watchdog.join();
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    Close(child.hProcess);
    run.exitStatus = static_cast<int>(status);
    return run;
}

// A Ctrl-C event goes to every process of a console: this one joins the child's
// console for the moment it takes to send it, and ignores Ctrl-C itself from then on.
void InterruptCli(pid_t pid) {
    FreeConsole();
    Check(AttachConsole(static_cast<DWORD>(pid)), "AttachConsole");
    SetConsoleCtrlHandler(nullptr, TRUE);
    Check(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), "GenerateConsoleCtrlEvent");
    FreeConsole();
}

bool TerminalRunsSupported() { return false; }

}  // namespace vt::test
