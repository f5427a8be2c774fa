// The 16 MiB refresh on the Wayland clipboard, beside wl-paste of the same
// bytes, in the same run: each round new random bytes 1..255 go to a fresh
// wl-copy owner, `wl-paste -n > /dev/null` takes them (process start
// included, as the user meets it), then a fresh wl-copy owner takes the same
// bytes, and the benchmark times this program's read of the text alone
// (through TClipboard, as Refresh reads it) and, afresh, a click on Refresh
// in the real main window until the three views are painted. Run on a
// Wayland desktop whose compositor has data control:
//
//   tests/support/with-sway.sh build-bench/bench/wayland_refresh_bench [MiB] [rounds]
//
// Medians of the rounds, and the ratios to wl-paste's.

#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "framework/TApplication.h"
#include "clipboard/TClipboard.h"
#include "toolkits/qt/QtPeers.h"
#include "tests/support/timing.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using tamsel::timing::Median;

// Runs a shell command while the program sits idle in the toolkit's loop,
// as between commands; its time in seconds.
double Shell(const std::string& command)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    const double ms = tamsel::timing::Millis([&] {
        process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromStdString(command)});
        if (process.waitForStarted(-1) && process.state() != QProcess::NotRunning)
            loop.exec();
    });
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return ms / 1000.0;
}

void WriteRandomFile(const char* file, std::size_t size, unsigned seed)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(rng));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tamsel;
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string load = timing::LoadAverage();
    TApplication application(argc, argv);
    Application->CreateForm(MainForm);
    Application->CreateForm(AboutDlg);
    MainForm->Show();
    QWidget* window = qt::WidgetOf(*MainForm);
    auto* refresh = static_cast<QAbstractButton*>(qt::WidgetOf(*MainForm->BinMemoRefreshBtn));
    std::printf("clipboard: %s\n", Clipboard()->Description().c_str());

    const std::string file = "/tmp/tamsel-wayland-bench";
    std::vector<double> paste, read, click;
    bool exact = true;
    for (int i = 0; i < rounds; ++i) {
        WriteRandomFile(file.c_str(), mib << 20, static_cast<unsigned>(i + 1));
        Shell("wl-copy < " + file);
        paste.push_back(Shell("wl-paste -n > /dev/null"));
        Shell("wl-copy < " + file);
        std::size_t size = 0;
        read.push_back(timing::Millis([&] { size = Clipboard()->GetAsText().size(); }) / 1000.0);
        exact = exact && size == (mib << 20);
        Shell("wl-copy < " + file); // the refresh afresh, from a new owner
        click.push_back(timing::Millis([&] {
                            refresh->click();
                            window->repaint();
                        }) /
                        1000.0);
    }
    std::remove(file.c_str());
    const double p = Median(paste), r = Median(read), c = Median(click);
    std::printf("%zu MiB, medians of %d (load average before %s, after %s)\n", mib, rounds, load.c_str(),
                timing::LoadAverage().c_str());
    std::printf("  wl-paste -n > /dev/null          %.4f s\n", p);
    std::printf("  the program's read of the text   %.4f s  (%.2f x wl-paste)\n", r, r / p);
    std::printf("  Refresh, click to views painted  %.4f s  (%.2f x wl-paste)\n", c, c / p);
    std::printf("  every read whole: %s\n", exact ? "yes" : "NO");
    return 0;
}
