// vantorelle-device-server: the emulated device on the serial side of a USB serial
// bridge, for a virtual machine's emulated FTDI chip. The chip's character device
// connects to the data socket; every byte the host writes to the chip arrives here and
// the device's replies go back the same way. Closing the stream unplugs the chip.
//
//   vantorelle-device-server --data PATH --control PATH [--dump-dir DIR] [--setup TEXT]
//
// The set-up uses the emulator's text form (device=, type=, ..., faults=, dump=);
// disconnect@N closes the stream after exchange N and stops taking connections until
// the next set-up. The control socket takes one command per line and answers one line:
//   setup TEXT   a new device (fresh memory, exchanges counted from 1)  -> ok | error ...
//   erase        erase the memory except the identity bytes                -> ok
//   pace MS      send reply bytes one at a time, MS apart (0: whole)  -> ok
//   dump         write the memory to DIR/device-memory.bin              -> ok BYTES | error ...
//   status       -> ok exchanges=N executes=N connected=0|1 unplugged=0|1
// Each event is logged on standard error.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/OptionReader.h"
#include "core/ShownText.h"
#include "files/WholeFile.h"
#include "emulator/server/StreamDevice.h"
#include "platform/Interrupt.h"

namespace {

using vt::emu::StreamDevice;


void Log(const std::string& line) { std::fprintf(stderr, "device-server: %s\n", line.c_str()); }

int Listen(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Server {
    std::string dataPath, controlPath, dumpDir;
    std::unique_ptr<StreamDevice> device;
    int dataListener = -1, data = -1, controlListener = -1, control = -1;
    std::string controlLine;

    bool WriteDump(const std::string& path, std::string& error) const {
        const auto why = vt::files::ReplaceFileWhole(path, device->Device().Memory());
        if (!why.empty()) error = "cannot write " + path + ": " + why;
        return why.empty();
    }

    // The dump= of the set-up, written whenever the stream closes.
    void DumpOnClose() const {
        std::string error;
        if (!device->Setup().dumpPath.empty() && !WriteDump(device->Setup().dumpPath, error)) Log(error);
    }

    void CloseData(const char* why) {
        if (data < 0) return;
        ::close(data);
        data = -1;
        Log(std::string("stream closed (") + why + ") after " + std::to_string(device->Exchanges()) + " exchanges");
        DumpOnClose();
    }

    void Unplug() {
        CloseData("unplugged");
        if (dataListener >= 0) {
            ::close(dataListener);
            ::unlink(dataPath.c_str());
            dataListener = -1;
        }
    }

    bool Configure(const std::string& text, std::string& error) {
        auto next = StreamDevice::Create(text, error);
        if (!next) return false;
        // Refused now rather than found out when the stream closes.
        if (const auto& dump = next->Setup().dumpPath; !dump.empty()) {
            if (const auto why = vt::files::CheckFileTarget(dump); !why.empty()) {
                error = "cannot write the dump to " + dump + ": " + why;
                return false;
            }
        }
        // The stream stays connected: the chip is not unplugged by a new device.
        device = std::move(next);
        if (dataListener < 0 && (dataListener = Listen(dataPath)) < 0) {
            error = "cannot listen on " + dataPath;
            return false;
        }
        Log("set-up \"" + text + "\"");
        return true;
    }

    void OnData() {
        std::uint8_t buffer[4096];
        const ssize_t n = ::read(data, buffer, sizeof buffer);
        if (n <= 0) {
            CloseData("closed by the chip");
            return;
        }
        for (const auto& chunk : device->Receive(std::span(buffer, static_cast<std::size_t>(n)))) {
            if (chunk.pause.count() > 0) std::this_thread::sleep_for(chunk.pause);
            if (!WriteAll(data, chunk.bytes.data(), chunk.bytes.size())) {
                CloseData("write failed");
                return;
            }
        }
        if (device->Unplugged()) Unplug();
    }

    std::string Command(const std::string& line) {
        const auto space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        std::string error;
        if (verb == "setup") return Configure(argument, error) ? "ok" : "error " + error;
        if (verb == "erase") {
            device->EraseMemory();
            return "ok";
        }
        if (verb == "pace") {
            char* end = nullptr;
            const long ms = std::strtol(argument.c_str(), &end, 10);
            if (argument.empty() || *end != '\0' || ms < 0 || ms > 1000) return "error pace takes 0 to 1000 ms";
            device->SetByteGap(std::chrono::milliseconds(ms));
            return "ok";
        }
        if (verb == "dump") {
            if (dumpDir.empty()) return "error the server was started without --dump-dir";
            if (!WriteDump(dumpDir + "/device-memory.bin", error)) return "error " + error;
            return "ok " + std::to_string(device->Device().Memory().size());
        }
        if (verb == "status") {
            return "ok exchanges=" + std::to_string(device->Exchanges()) +
                   " executes=" + std::to_string(device->Device().ExecuteCount()) +
                   " connected=" + (data >= 0 ? "1" : "0") + " unplugged=" + (device->Unplugged() ? "1" : "0");
        }
        return "error unknown command \"" + verb + "\"";
    }

    void OnControl() {
        char buffer[1024];
        const ssize_t n = ::read(control, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(control);
            control = -1;
            controlLine.clear();
            return;
        }
        controlLine.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = controlLine.find_first_of("\r\n")) != std::string::npos) {
            const std::string line = controlLine.substr(0, end);
            controlLine.erase(0, end + 1);
            if (line.empty()) continue;
            const std::string reply = Command(line) + "\n";
            Log("control: " + line + " -> " + reply.substr(0, reply.size() - 1));
            WriteAll(control, reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
        }
    }

    int Run() {
        while (!vt::platform::InterruptRequested()) {
            pollfd fds[4];
            int count = 0;
            auto watch = [&](int fd) {
                if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
            };
            watch(dataListener);
            watch(data);
            watch(controlListener);
            watch(control);
            if (::poll(fds, static_cast<nfds_t>(count), 500) < 0) {
                if (errno == EINTR) continue;
                Log(std::string("poll: ") + std::strerror(errno));
                return 1;
            }
            for (int i = 0; i < count; ++i) {
                if (fds[i].revents == 0) continue;
                const int fd = fds[i].fd;
                if (fd == dataListener && dataListener >= 0) {
                    const int accepted = ::accept4(dataListener, nullptr, nullptr, SOCK_CLOEXEC);
                    if (accepted < 0) continue;
                    if (data >= 0) ::close(accepted);  // one chip at a time
                    else {
                        data = accepted;
                        Log("stream connected");
                    }
                } else if (fd == data && data >= 0) {
                    OnData();
                } else if (fd == controlListener) {
                    const int accepted = ::accept4(controlListener, nullptr, nullptr, SOCK_CLOEXEC);
                    if (accepted < 0) continue;
                    if (control >= 0) ::close(control);
                    control = accepted;
                    controlLine.clear();
                } else if (fd == control && control >= 0) {
                    OnControl();
                }
            }
        }
        CloseData("server stopped");
        return 0;
    }
};

void Usage() {
    std::fprintf(stderr,
                 "usage: vantorelle-device-server --data SOCKET --control SOCKET [--dump-dir DIR] [--setup TEXT]\n");
}

// Fills the server's sockets and folder and the first set-up from the arguments.
bool ReadArguments(int argc, char** argv, Server& server, std::string& setup) {
    static const vt::OptionSpec kSpecs[] = {
        {"--data", '\0', vt::OptionValue::Required, "a SOCKET path", true},
        {"--control", '\0', vt::OptionValue::Required, "a SOCKET path", true},
        {"--dump-dir", '\0', vt::OptionValue::Required, "a DIR", true},
        {"--setup", '\0', vt::OptionValue::Required, "the emulator's set-up TEXT", true},
    };
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    const vt::OptionTaker takeOption = [&](const vt::OptionSpec& spec, const std::optional<std::string>& value,
                                           std::string&) {
        if (spec.name == "--data") server.dataPath = *value;
        if (spec.name == "--control") server.controlPath = *value;
        if (spec.name == "--dump-dir") server.dumpDir = *value;
        if (spec.name == "--setup") setup = *value;
        return true;
    };
    const vt::WordTaker takeWord = [](std::string_view word, std::string& error) {
        error = "unexpected argument '" + vt::ShownText(word) + "'";
        return false;
    };
    std::string error;
    if (!vt::ReadOptions(words, kSpecs, takeOption, takeWord, error)) {
        Log(error);
        return false;
    }
    return !server.dataPath.empty() && !server.controlPath.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Server server;
    std::string setup = "device=1";
    if (!ReadArguments(argc, argv, server, setup)) {
        Usage();
        return 2;
    }
    vt::platform::KeepRunningWhenOutputCloses();
    vt::platform::InstallInterruptHandler();

    std::string error;
    if (!server.Configure(setup, error)) {
        Log(error);
        return 2;
    }
    if ((server.controlListener = Listen(server.controlPath)) < 0) {
        Log("cannot listen on " + server.controlPath);
        return 2;
    }
    return server.Run();
}
