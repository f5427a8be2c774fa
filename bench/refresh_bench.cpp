// The refresh as the user meets it, cold: each round a fresh owner (xclip,
// with new random bytes 1..255, or with --text new ordinary text, taking the
// clipboard anew), then a click on
// Refresh in the real main window until the three views are painted; beside
// it, in the same round, xclip's raw transfer of the same bytes from an owner
// as fresh, and xclip piped to od (the usual way to see a clipboard's bytes). Then the memory the
// refresh takes above the idle program, per clipboard byte; the same size
// served by this program to `xclip -o` beside the same bytes served by an
// xclip owner; and Set! of a million codes until xclip has read them back.
//
//   tests/support/with-xvfb.sh build-bench/bench/refresh_bench [--text|--line] [MiB] [rounds]
//
// Ordinary text is UTF-8 prose and code in lines of at most 80 bytes: the
// system's licence texts, its packages' copyright files and its C headers,
// in an order of each round's own, repeated to the size.
//
//   build-bench/bench/refresh_bench --write random|text MiB SEED FILE
//
// writes the bytes a round would put (bench/startup.sh uses it).
//
// Medians of the rounds are printed, with the ratios (the refresh over the
// raw transfer of the same round, and its median) and the load average of
// the machine before and after.
//
//   tests/support/with-xvfb.sh build-bench/bench/refresh_bench --formats OWNER ROUNDS N...
//
// times instead a Refresh (click to painted) with OWNER (the scripted owner,
// build-bench/tests/clipboard/x11/scripted_owner) offering N formats, for
// each N, beside the first N's in the same run.
//
//   tests/support/with-xvfb.sh build-bench/bench/refresh_bench --paced OWNER MiB DELAY ROUNDS
//
// times a Refresh from the scripted owner putting pieces DELAY ms apart,
// beside the raw transfer from it.

#include "clipboard/SystemClipboard.h"
#include "bytecodes/bytecodes.h"
#include "bytecodes/listing.h"
#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "framework/TApplication.h"
#include "clipboard/TClipboard.h"
#include "toolkits/qt/QtPeers.h"
#include "clipboard/x11/X11Connection.h"
#include "tests/support/timing.h"
#include "views/ByteListing.h"

#include <memory>
#include <QAbstractButton>
#include <QEventLoop>
#include <QProcess>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using tamsel::timing::Median;

template <typename F>
double Seconds(F run)
{
    return tamsel::timing::Millis(run) / 1000.0;
}

// Runs a shell command while this program sits idle in the toolkit's event
// loop, as it does between commands (so that it serves what it owns).
void Shell(const std::string& command)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromStdString(command)});
    if (process.waitForStarted(-1) && process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

using tamsel::timing::StatusKiB;

// The peak resident size (VmHWM) starts again from what is resident now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The same bytes as RandomBytes, written to `file` a piece at a time, so
// that the benchmark's own copy is not counted as the program's memory;
// returns the length of their listing.
std::size_t WriteRandomFile(const char* file, std::size_t size, unsigned seed)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string piece;
    std::size_t listing = 0;
    for (std::size_t done = 0; done < size; done += piece.size()) {
        piece.resize(std::min<std::size_t>(size - done, std::size_t{1} << 16));
        for (char& c : piece) {
            const int b = byte(rng);
            c = static_cast<char>(b);
            listing += b >= 100 ? 4 : b >= 10 ? 3 : 2;
        }
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    return listing;
}

// Ordinary text, read once: prose (the system's licences and its packages'
// copyright files, UTF-8 with names of many languages) and code (C
// headers), a file a piece, each line cut to at most 80 bytes at a
// character's start.
const std::vector<std::string>& TextFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> all;
        namespace fs = std::filesystem;
        const auto take = [&all](const fs::path& file) {
            std::ifstream in(file, std::ios::binary);
            std::string text;
            for (std::string line; std::getline(in, line);) {
                while (line.size() > 80) {
                    std::size_t cut = 80;
                    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                        --cut;
                    text.append(line, 0, cut).push_back('\n');
                    line.erase(0, cut);
                }
                text.append(line).push_back('\n');
            }
            if (!text.empty())
                all.push_back(std::move(text));
        };
        std::error_code error;
        for (const char* folder : {"/usr/share/common-licenses", "/usr/include"})
            for (const auto& entry : fs::directory_iterator(folder, error))
                if (entry.is_regular_file())
                    take(entry.path());
        for (const auto& entry : fs::directory_iterator("/usr/share/doc", error))
            if (fs::is_regular_file(entry.path() / "copyright"))
                take(entry.path() / "copyright");
        if (all.empty())
            all.emplace_back("no text found on this machine\n");
        return all;
    }();
    return files;
}

// `size` bytes of ordinary text: the files in an order of `seed`'s, over
// and over.
std::size_t WriteTextFile(const char* file, std::size_t size, unsigned seed)
{
    std::vector<const std::string*> order;
    for (const std::string& text : TextFiles())
        order.push_back(&text);
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::size_t listing = 0;
    for (std::size_t k = 0, done = 0; done < size; k = (k + 1) % order.size()) {
        const std::string_view piece = std::string_view(*order[k]).substr(0, size - done);
        for (const char c : piece)
            listing += tamsel::CodeWidth(static_cast<unsigned char>(c));
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        done += piece.size();
    }
    return listing;
}

bool textKind = false; // --text: ordinary text instead of random bytes
bool lineKind = false; // --line: words and spaces with no line break

// Printable words and spaces, one line with no break: the rich-text view's
// worst ordinary case, one paragraph.
std::size_t WriteLineFile(const char* file, std::size_t size, unsigned seed)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string piece;
    std::size_t listing = 0;
    for (std::size_t done = 0; done < size; done += piece.size()) {
        piece.resize(std::min<std::size_t>(size - done, std::size_t{1} << 16));
        for (std::size_t i = 0; i < piece.size(); ++i) {
            piece[i] = (done + i) % 6 == 5 ? ' ' : static_cast<char>(letter(rng));
            listing += static_cast<unsigned char>(piece[i]) >= 100 ? 4u : 3u;
        }
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    return listing;
}

std::size_t WriteFile(const char* file, std::size_t size, unsigned seed)
{
    if (lineKind)
        return WriteLineFile(file, size, seed);
    return textKind ? WriteTextFile(file, size, seed) : WriteRandomFile(file, size, seed);
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(1, 255);
    for (char& c : bytes)
        c = static_cast<char>(byte(rng));
    return bytes;
}

xcb_window_t Owner(tamsel::X11Connection& x)
{
    xcb_connection_t* c = x.Get();
    tamsel::XcbPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x.Atoms().clipboard), nullptr));
    return reply ? reply->owner : XCB_NONE;
}

// xclip owning the clipboard with the bytes of `file`; returns once the
// server names a new owner.
pid_t StartXclip(tamsel::X11Connection& x, const char* file)
{
    const xcb_window_t before = Owner(x);
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i", file,
               static_cast<char*>(nullptr));
        _exit(127);
    }
    while (Owner(x) == before || Owner(x) == XCB_NONE)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return pid;
}

void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// The program's windows made and the main one shown, as at its start; the
// window and its Refresh button.
std::pair<QWidget*, QAbstractButton*> ShowMainWindow()
{
    using namespace tamsel;
    Application->CreateForm(MainForm);
    Application->CreateForm(AboutDlg);
    MainForm->Show();
    return {qt::WidgetOf(*MainForm), static_cast<QAbstractButton*>(qt::WidgetOf(*MainForm->BinMemoRefreshBtn))};
}

// A Refresh with the scripted owner offering each count of formats in turn.
int TimeFormats(int argc, char** argv)
{
    using namespace tamsel;
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s --formats OWNER ROUNDS N...\n", argv[0]);
        return 2;
    }
    const std::string load = timing::LoadAverage();
    TApplication application(argc, argv);
    const auto [window, refresh] = ShowMainWindow();
    const int rounds = std::max(1, std::atoi(argv[3]));
    refresh->click(); // the first refresh lays out the window's views once
    window->repaint();
    std::printf("%10s %14s %14s\n", "formats", "Refresh (s)", "ratio to first");
    double first = 0;
    bool complete = true;
    for (int a = 4; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        QProcess peer;
        peer.start(QString::fromLocal8Bit(argv[2]), {"--targets", QString::number(n)});
        peer.waitForReadyRead(); // "ready": it owns the clipboard
        std::vector<double> click;
        for (int i = 0; i < rounds; ++i) {
            Shell("true"); // idle, so the refresh asks the owner afresh
            click.push_back(Seconds([&] {
                refresh->click();
                window->repaint();
            }));
            complete = complete && MainForm->FormatsMemo->Lines().Count() == n;
        }
        const double r = Median(click);
        if (a == 4)
            first = r;
        std::printf("%10d %14.4f %14.2f\n", n, r, r / first);
        std::fflush(stdout);
        peer.kill();
        peer.waitForFinished();
    }
    std::printf("medians of %d; load average before %s, after %s; formats listed: %s\n", rounds, load.c_str(),
                timing::LoadAverage().c_str(), complete ? "all" : "NOT ALL");
    return complete ? 0 : 1;
}

// A Refresh from an owner that takes its time: the scripted owner putting
// the text in pieces of 256 KiB, each DELAY ms after the previous one was
// taken; beside it the raw transfer (xclip -o) from the same owner, as
// fresh, in the same round.
int TimePaced(int argc, char** argv)
{
    using namespace tamsel;
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s --paced OWNER MiB DELAY ROUNDS\n", argv[0]);
        return 2;
    }
    const std::string load = timing::LoadAverage();
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    TApplication application(argc, argv);
    std::unique_ptr<X11Connection> x = X11Connection::Open();
    if (!x)
        return 1;
    const auto [window, refresh] = ShowMainWindow();
    const std::size_t size = static_cast<std::size_t>(std::atol(argv[3])) << 20;
    const int rounds = std::max(1, std::atoi(argv[5]));
    char file[] = "/tmp/tamsel-bench-XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0)
        return 1;
    close(fd);
    const auto startOwner = [&] {
        const xcb_window_t before = Owner(*x);
        auto peer = std::make_unique<QProcess>();
        peer->start(QString::fromLocal8Bit(argv[2]),
                    {"--text", file, "--incr", "262144", "--piece-delay", QString::fromLocal8Bit(argv[4])});
        while (Owner(*x) == before || Owner(*x) == XCB_NONE)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return peer;
    };
    std::vector<double> click, raw, ratio;
    for (int i = 0; i < rounds; ++i) {
        WriteRandomFile(file, size, static_cast<unsigned>(i + 1));
        {
            const auto peer = startOwner();
            raw.push_back(Seconds([] { Shell("xclip -o -selection clipboard > /dev/null"); }));
            peer->kill();
            peer->waitForFinished();
        }
        const auto peer = startOwner();
        Shell("true");
        click.push_back(Seconds([&] {
            refresh->click();
            window->repaint();
        }));
        ratio.push_back(click.back() / raw.back());
        peer->kill();
        peer->waitForFinished();
    }
    std::remove(file);
    std::printf("clipboard: %s MiB of random bytes from an owner putting 256 KiB pieces %s ms apart, medians of %d\n",
                argv[3], argv[4], rounds);
    std::printf("  Refresh, click to the three views painted     %7.3f s\n", Median(click));
    std::printf("  xclip -o > /dev/null (the raw transfer)        %7.3f s\n", Median(raw));
    std::printf("  Refresh / raw transfer of the same round       %7.2f\n", Median(ratio));
    std::printf("  load average before %s, after %s\n", load.c_str(), timing::LoadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    tamsel::RunClipboardKeeperIfAsked(); // as the program's entry: the text it sets may outlive it
    if (argc > 1 && std::string(argv[1]) == "--formats")
        return TimeFormats(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--paced")
        return TimePaced(argc, argv);
    if (argc == 6 && std::string(argv[1]) == "--write") {
        textKind = std::string(argv[2]) == "text";
        WriteFile(argv[5], static_cast<std::size_t>(std::atol(argv[3])) << 20,
                  static_cast<unsigned>(std::atol(argv[4])));
        return 0;
    }
    if (argc > 1 && (std::string(argv[1]) == "--text" || std::string(argv[1]) == "--line")) {
        (std::string(argv[1]) == "--text" ? textKind : lineKind) = true;
        --argc;
        ++argv;
    }
    const std::string load = tamsel::timing::LoadAverage();
    const long mebibytes = argc > 1 ? std::atol(argv[1]) : 16;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::size_t size = static_cast<std::size_t>(mebibytes) << 20;

    char file[] = "/tmp/tamsel-bench-XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0)
        return 1;
    close(fd);
    const auto write = [&](const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };

    using namespace tamsel;
    // Random bytes pasted as text touch every script the fonts lack.
    qputenv("QT_LOGGING_RULES", "qt.qpa.fonts.warning=false;qt.text.font.db.warning=false;*.warning=false");
    TApplication application(argc, argv);
    std::unique_ptr<X11Connection> x = X11Connection::Open();
    if (!x)
        return 1;
    xcb_set_selection_owner(x->Get(), XCB_NONE, x->Atoms().clipboard, XCB_CURRENT_TIME);
    x->Sync();
    const auto [window, refresh] = ShowMainWindow(); // on an empty clipboard
    Shell("true");
    if (textKind)
        TextFiles(); // the benchmark's own text to draw from is not the program's memory
    const long idleKiB = StatusKiB("VmRSS:");

    std::vector<double> click, raw, od, above, ratio;
    bool complete = true;
    for (int i = 0; i < rounds; ++i) {
        // Written in pieces: the program's memory is what is measured.
        const std::size_t expected = WriteFile(file, size, static_cast<unsigned>(i + 1));
        // The raw transfer from an owner of its own, fresh as the refresh's.
        const pid_t rawOwner = StartXclip(*x, file);
        raw.push_back(Seconds([] { Shell("xclip -o -selection clipboard > /dev/null"); }));
        Stop(rawOwner);
        const pid_t owner = StartXclip(*x, file);
        Shell("true"); // idle, as before a click
        ResetPeak();
        click.push_back(Seconds([&] {
            refresh->click();
            window->repaint();
        }));
        above.push_back(static_cast<double>(StatusKiB("VmHWM:") - idleKiB) * 1024.0 / static_cast<double>(size));
        ratio.push_back(click.back() / raw.back());
        od.push_back(Seconds([] { Shell("xclip -o -selection clipboard | od -An -tu1 -v > /dev/null"); }));
        if (i + 1 == rounds) {
            // The listing and one line break, as the platform writes it.
            const std::size_t shown = MainForm->BinMemo->Text().size();
            complete = shown > expected && shown <= expected + 2;
        }
        Stop(owner);
    }

    // Where a cold refresh goes, step by step as the refresh takes them (the
    // text moved once, then shared by the steps after it).
    double stepRead = 0, stepView = 0, stepFormats = 0, stepRich = 0, stepPaint = 0;
    // Resident memory above the idle program after each step, in MB.
    std::vector<double> stepMB;
    const auto residentMB = [&] { return static_cast<double>(StatusKiB("VmRSS:") - idleKiB) / 1024.0; };
    {
        WriteFile(file, size, 999);
        const pid_t stepOwner = StartXclip(*x, file);
        Shell("true");
        stepMB.push_back(residentMB());
        std::string text;
        TLines& bytes = MainForm->BinMemo->Lines();
        stepRead = Seconds([&] {
            bytes.Clear();
            text = Clipboard()->GetAsText();
        });
        stepMB.push_back(residentMB());
        stepView = Seconds([&] {
            bytes.AddContent(std::make_unique<views::ByteListing>(std::move(text)));
            window->repaint();
        });
        stepMB.push_back(residentMB());
        stepFormats = Seconds([&] {
            std::vector<std::string> lines;
            for (const FormatId format : Clipboard()->FormatList())
                lines.push_back(std::to_string(format));
            MainForm->FormatsMemo->Lines().Clear();
            MainForm->FormatsMemo->Lines().AddLines(lines);
        });
        stepMB.push_back(residentMB());
        stepRich = Seconds([&] {
            MainForm->RichEdit->Lines().Clear();
            MainForm->RichEdit->PasteFromClipboard();
        });
        stepMB.push_back(residentMB());
        stepPaint = Seconds([&] { window->repaint(); });
        stepMB.push_back(residentMB());
        Stop(stepOwner);
    }

    // The same size served by this program, beside the same bytes served by
    // xclip, each read by `xclip -o` while its owner is idle.
    const std::string served = RandomBytes(size, 1000);
    write(served);
    std::vector<double> fromUs, fromXclip;
    Clipboard()->SetAsText(served);
    for (int i = 0; i < rounds; ++i)
        fromUs.push_back(Seconds([] { Shell("xclip -o -selection clipboard > /dev/null"); }));
    const pid_t owner = StartXclip(*x, file);
    for (int i = 0; i < rounds; ++i)
        fromXclip.push_back(Seconds([] { Shell("xclip -o -selection clipboard > /dev/null"); }));
    Stop(owner);

    // Set! of a million codes, until xclip has read the bytes back.
    std::string codes;
    for (int i = 0; i < 1000000; ++i)
        codes += std::to_string(1 + i % 255) + "*";
    MainForm->BinEdit->SetText(codes);
    auto* set = static_cast<QAbstractButton*>(qt::WidgetOf(*MainForm->StClpBrdBtn));
    std::vector<double> setRead;
    for (int i = 0; i < rounds; ++i)
        setRead.push_back(Seconds([&] {
            set->click();
            Shell("xclip -o -selection clipboard > /dev/null");
        }));
    std::remove(file);

    const double r = Median(click), w = Median(raw), o = Median(od);
    std::printf("clipboard: %ld MiB of %s, a fresh owner each round, medians of %d\n", mebibytes,
                textKind ? "ordinary text" : "random bytes 1..255", rounds);
    std::printf("  Refresh, click to the three views painted     %7.3f s\n", r);
    std::printf("  xclip -o > /dev/null (the raw transfer)        %7.3f s   Refresh / raw = %.2f\n", w, r / w);
    std::printf("  Refresh / raw transfer of the same round       %7.2f    (median; rounds:", Median(ratio));
    for (const double q : ratio)
        std::printf(" %.2f", q);
    std::printf(")\n");
    std::printf("  xclip -o | od -An -tu1 -v > /dev/null          %7.3f s   od / Refresh  = %.2f\n", o, o / r);
    std::printf("  memory above the idle program, per byte        %7.2f    (median; rounds:", Median(above));
    for (const double a : above)
        std::printf(" %.2f", a);
    std::printf(")\n");
    std::printf("  xclip -o of it served by this program          %7.3f s\n", Median(fromUs));
    std::printf("  xclip -o of it served by xclip                 %7.3f s   ours / xclip  = %.2f\n",
                Median(fromXclip), Median(fromUs) / Median(fromXclip));
    std::printf("  Set! of 1,000,000 codes, read back by xclip    %7.3f s\n", Median(setRead));
    std::printf("  one cold refresh step by step: text moved %.3f s, the byte view (its rows) "
                "%.3f s, formats %.4f s, rich-text paste %.3f s, then the window painted %.3f s\n",
                stepRead, stepView, stepFormats, stepRich, stepPaint);
    std::printf("  resident above the idle program, MB: before %.1f, text moved %.1f, byte view %.1f, formats %.1f, "
                "rich-text paste %.1f, painted %.1f\n", stepMB[0], stepMB[1], stepMB[2], stepMB[3], stepMB[4],
                stepMB[5]);
    std::printf("  listing shown: %s\n", complete ? "complete" : "INCOMPLETE");
    std::printf("  load average before %s, after %s\n", load.c_str(), timing::LoadAverage().c_str());
    return complete ? 0 : 1;
}
