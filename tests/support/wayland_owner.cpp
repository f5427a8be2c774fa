// An owner of the Wayland clipboard that misbehaves, for the tests:
//   wayland_owner silent      offers text and never writes (nor closes)
//   wayland_owner half BYTES  writes BYTES bytes of text, then dies
// It prints "ready" once its offer is the selection, and runs until killed.

#include "clipboard/wayland/WaylandDataControl.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace tamsel;
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    const std::size_t half = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
    auto control = WaylandDataControl::Connect(std::chrono::seconds(5));
    if (!control)
        return 1;
    std::vector<int> held;
    control->SetSelection(
        {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"},
        [&](const std::string&, int fd) {
            if (mode == "half") {
                const std::string text(half, 'x');
                std::size_t done = 0;
                while (done < text.size()) {
                    const ssize_t n = write(fd, text.data() + done, text.size() - done);
                    if (n <= 0)
                        break;
                    done += static_cast<std::size_t>(n);
                }
                _exit(0);
            }
            held.push_back(fd);
        },
        [] { _exit(0); });
    if (!control->Roundtrip(WaylandDataControl::Clock::now() + std::chrono::seconds(5)) || !control->Owning())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    while (!control->Broken()) {
        pollfd p{control->Fd(), POLLIN, 0};
        poll(&p, 1, 1000);
        control->Dispatch();
    }
    return 0;
}
