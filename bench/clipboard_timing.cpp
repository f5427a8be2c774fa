// Times a 16 MiB clipboard text read and write through TClipboard next to
// xclip doing the same, in the same run. Run by hand on a display:
//   tests/support/with-xvfb.sh build/tests/clipboard/x11/clipboard_timing [rounds]

#include "tests/support/timing.h"
#include "clipboard/TClipboard.h"
#include "toolkits/qt/QtHostLoop.h"
#include "clipboard/x11/X11ClipboardKeeper.h"
#include "clipboard/x11/X11ClipboardSystem.h"
#include "clipboard/x11/X11Connection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using tamsel::timing::Median;
using tamsel::timing::Millis;


template <typename Done>
void RunUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Runs a peer to its end while this process keeps serving its clipboard.
// With `keep`, gives what it printed; else its output goes to /dev/null.
std::string Run(const QString& program, const QStringList& args, bool keep)
{
    QProcess peer;
    QByteArray output;
    if (keep)
        QObject::connect(&peer, &QProcess::readyReadStandardOutput,
                         [&] { output += peer.readAllStandardOutput(); });
    else
        peer.setStandardOutputFile(QProcess::nullDevice());
    peer.start(program, args);
    peer.waitForStarted();
    peer.closeWriteChannel();
    RunUntil([&] { return peer.state() == QProcess::NotRunning; });
    output += peer.readAllStandardOutput();
    return std::string(output.constData(), static_cast<std::size_t>(output.size()));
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
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string text(16u << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(1 + i % 255);
    tamsel::TClipboard* clipboard = tamsel::Clipboard();
    const QStringList xclipOut = {"-o", "-selection", "clipboard"};

    // Read: the text served by xclip, once it owns the clipboard (not an
    // owner still there from before).
    const std::unique_ptr<tamsel::X11Connection> x = tamsel::X11Connection::Open();
    if (!x)
        return 1;
    const auto currentOwner = [&] {
        tamsel::XcbPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            x->Get(), xcb_get_selection_owner(x->Get(), x->Atoms().clipboard), nullptr));
        return reply ? reply->owner : xcb_window_t{XCB_NONE};
    };
    const xcb_window_t before = currentOwner();
    QProcess owner;
    owner.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i"});
    owner.waitForStarted();
    owner.write(text.data(), static_cast<qint64>(text.size()));
    owner.closeWriteChannel();
    RunUntil([&] { return currentOwner() != before && currentOwner() != XCB_NONE; });

    if (Run("xclip", xclipOut, true) != text)
        std::fprintf(stderr, "xclip -o: wrong bytes\n");
    std::vector<double> ours, theirs;
    for (int i = 0; i < rounds; ++i) {
        std::string got;
        ours.push_back(Millis([&] { got = clipboard->GetAsText(); }));
        if (got != text)
            std::fprintf(stderr, "read: wrong bytes (%zu)\n", got.size());
        theirs.push_back(Millis([&] { Run("xclip", xclipOut, false); }));
    }
    std::printf("16 MiB read from an xclip owner, median of %d:\n", rounds);
    std::printf("  TClipboard::GetAsText   %8.1f ms\n", Median(ours));
    std::printf("  xclip -o > /dev/null    %8.1f ms\n", Median(theirs));
    owner.kill();
    owner.waitForFinished();

    // Write: TClipboard puts the text, a peer fetches it from this process.
    std::vector<double> set, fetchOurs, fetchXclip;
    for (int i = 0; i < rounds; ++i) {
        set.push_back(Millis([&] { clipboard->SetAsText(text); }));
        if (i == 0 && Run("xclip", xclipOut, true) != text)
            std::fprintf(stderr, "xclip -o from this process: wrong bytes\n");
        fetchOurs.push_back(Millis([&] { Run("xclip", xclipOut, false); }));
        std::string got;
        fetchXclip.push_back(Millis([&] { got = clipboard->GetAsText(); }));
        if (got != text)
            std::fprintf(stderr, "read back: wrong bytes (%zu)\n", got.size());
    }
    std::printf("16 MiB written by TClipboard, median of %d:\n", rounds);
    std::printf("  TClipboard::SetAsText   %8.1f ms\n", Median(set));
    std::printf("  then xclip -o > /dev/null (served by this process) %8.1f ms\n", Median(fetchOurs));
    std::printf("  then TClipboard::GetAsText (same)      %8.1f ms\n", Median(fetchXclip));
    return 0;
}
