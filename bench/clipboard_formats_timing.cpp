// Times listing the clipboard's formats one index at a time (FormatCount,
// then Formats(i) for every i, each its own open), against an
// owner offering n formats, next to a single TARGETS request of a fresh
// clipboard and to xclip fetching TARGETS, in the same run. Run by hand on a
// display:
//   tests/support/with-xvfb.sh build/tests/clipboard/x11/clipboard_formats_timing OWNER ROUNDS N...
// OWNER is the scripted owner (build/tests/clipboard/x11/scripted_owner).
//
//   clipboard_formats_timing --read
// reads the clipboard's text once and prints its size and the peak memory of
// the process (for a big text put there by someone else).

#include "tests/support/timing.h"
#include "clipboard/TClipboard.h"
#include "toolkits/qt/QtHostLoop.h"
#include "clipboard/x11/X11ClipboardKeeper.h"
#include "clipboard/x11/X11ClipboardSystem.h"

#include <QGuiApplication>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using tamsel::timing::Median;
using tamsel::timing::Millis;

using Clock = std::chrono::steady_clock;

// A listing that takes longer is stopped and reported as far as it came.
constexpr std::chrono::seconds kBudget{60};

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::unique_ptr<tamsel::TClipboard> FreshClipboard()
{
    return std::make_unique<tamsel::TClipboard>(std::make_unique<tamsel::X11ClipboardSystem>());
}

} // namespace

int main(int argc, char** argv)
{
    tamsel::ServeIfStartedAsClipboardKeeper();
    QGuiApplication app(argc, argv);
    const tamsel::qt::QtHostLoop loop;
    // The process-wide clipboard on the X11 system, given up while the
    // display is still there (it may hand its text on).
    tamsel::SetClipboard(std::make_unique<tamsel::TClipboard>(std::make_unique<tamsel::X11ClipboardSystem>()));
    struct Release {
        ~Release() { tamsel::SetClipboard(nullptr); }
    } release;
    if (argc == 2 && std::strcmp(argv[1], "--read") == 0) {
        const long before = PeakKiB();
        std::string text;
        const double ms = Millis([&] { text = FreshClipboard()->GetAsText(); });
        std::printf("read %zu bytes in %.1f ms; peak resident %ld KiB (%ld KiB before the read)\n", text.size(), ms,
                    PeakKiB(), before);
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OWNER ROUNDS N... | --read\n", argv[0]);
        return 2;
    }
    const QString owner = QString::fromLocal8Bit(argv[1]);
    const int rounds = std::max(1, std::atoi(argv[2]));

    std::printf("%10s %14s %14s %14s %14s\n", "formats", "listing ms", "per format us", "TARGETS ms",
                "xclip ms");
    for (int a = 3; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        QProcess peer;
        peer.start(owner, {"--targets", QString::number(n)});
        peer.waitForReadyRead(); // "ready": it owns the clipboard
        std::vector<double> listing, single, xclip;
        for (int r = 0; r < rounds; ++r) {
            // The main window's refresh, step by step, on the clipboard of the
            // process, which it keeps from one refresh to the next.
            tamsel::TClipboard* clipboard = tamsel::Clipboard();
            int count = 0;
            int done = 0;
            std::vector<tamsel::FormatId> formats;
            const Clock::time_point start = Clock::now();
            listing.push_back(Millis([&] {
                count = clipboard->FormatCount();
                formats.reserve(static_cast<std::size_t>(count));
                for (; done < count; ++done) {
                    formats.push_back(clipboard->Formats(done));
                    if (done % 64 == 0 && Clock::now() - start > kBudget)
                        break;
                }
            }));
            if (done < count) {
                std::printf("%10d  stopped after %d formats in %.0f ms (%.0f us per format so far)\n", n, done,
                            listing.back(), listing.back() * 1000 / done);
                break;
            }
            if (count != n)
                std::fprintf(stderr, "listed %d formats of %d\n", count, n);
            single.push_back(Millis([&] { FreshClipboard()->FormatCount(); }));
            xclip.push_back(Millis([&] {
                QProcess reader;
                reader.setStandardOutputFile(QProcess::nullDevice());
                reader.start("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
                reader.waitForFinished(-1);
            }));
        }
        if (!single.empty())
            std::printf("%10d %14.1f %14.2f %14.2f %14.1f\n", n, Median(listing), Median(listing) * 1000 / n,
                        Median(single), Median(xclip));
        std::fflush(stdout);
        peer.kill();
        peer.waitForFinished();
    }
    return 0;
}
