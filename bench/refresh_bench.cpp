// The refresh of a big clipboard in the real main window on the real X11
// clipboard, beside xclip's raw transfer of the same clipboard and xclip piped
// to od (the usual way to see a clipboard's bytes), in the same run; then Set!
// of a million codes until xclip has read them back.
//
//   tests/support/with-xvfb.sh build-bench/bench/refresh_bench [MiB] [runs]
//
// xclip owns the clipboard with random bytes 1..255 (no zero, so the whole
// text counts). Medians of the runs are printed, with the ratios and the
// program's peak resident memory.

#include "bytecodes/bytecodes.h"
#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "platform/TApplication.h"
#include "platform/qt/QtPeers.h"
#include "tests/support/timing.h"

#include <QProcess>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using tamsel::timing::Median;

template <typename F>
double TimeIt(F run)
{
    return tamsel::timing::Millis(run) / 1000.0;
}

void Shell(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// Runs a command while this process keeps handling its events, for a peer
// that reads a clipboard this process owns.
void ShellServing(const std::string& command)
{
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromStdString(command)});
    while (!process.waitForFinished(1))
        QApplication::processEvents();
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    const long mebibytes = argc > 1 ? std::atol(argv[1]) : 16;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    // The clipboard: random bytes 1..255, owned by xclip.
    char file[] = "/tmp/tamsel-bench-XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0)
        return 1;
    close(fd);
    std::string bytes(static_cast<std::size_t>(mebibytes) << 20, '\0');
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> byte(1, 255);
    for (char& c : bytes)
        c = static_cast<char>(byte(rng));
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const pid_t xclip = fork();
    if (xclip == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i", file,
               static_cast<char*>(nullptr));
        _exit(127);
    }
    Shell("for i in $(seq 100); do xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q UTF8_STRING && exit 0; sleep 0.05; done; exit 1");

    using namespace tamsel;
    // Random bytes pasted as text touch every script the fonts lack.
    qputenv("QT_LOGGING_RULES", "qt.qpa.fonts.warning=false");
    TApplication application(argc, argv);
    Application->CreateForm(MainForm); // its creation runs the first refresh
    Application->CreateForm(AboutDlg);
    MainForm->Show();
    QApplication::processEvents();
    QWidget* window = qt::WidgetOf(*MainForm);

    std::vector<double> refresh, raw, od;
    for (int i = 0; i < runs; ++i) {
        refresh.push_back(TimeIt([&] {
            RefreshClpBrdView();
            window->repaint();
            QApplication::processEvents();
        }));
        raw.push_back(TimeIt([] { Shell("xclip -o -selection clipboard > /dev/null"); }));
        od.push_back(TimeIt([] { Shell("xclip -o -selection clipboard | od -An -tu1 -v > /dev/null"); }));
    }
    const std::size_t shown = MainForm->BinMemo->Text().size();
    // The listing and one line break, as the platform writes it.
    const std::size_t expected = BinToCodes(bytes).size();
    const bool complete = shown > expected && shown <= expected + 2;
    const double peak = PeakMegabytes();

    // Set! of a million codes, until xclip has read the bytes back.
    std::string codes;
    for (int i = 0; i < 1000000; ++i)
        codes += std::to_string(1 + i % 255) + "*";
    MainForm->BinEdit->SetText(codes);
    std::vector<double> set;
    for (int i = 0; i < runs; ++i) {
        set.push_back(TimeIt([&] {
            MainForm->StClpBrdBtnClick(nullptr);
            ShellServing("xclip -o -selection clipboard > /dev/null");
        }));
    }

    kill(xclip, SIGTERM);
    waitpid(xclip, nullptr, 0);
    std::remove(file);

    const double r = Median(refresh), x = Median(raw), o = Median(od);
    std::printf("clipboard: %ld MiB of random bytes 1..255, medians of %d runs\n", mebibytes, runs);
    std::printf("  Refresh (all three views filled and painted)  %7.3f s\n", r);
    std::printf("  xclip -o > /dev/null                           %7.3f s   Refresh / raw = %.2f\n", x, r / x);
    std::printf("  xclip -o | od -An -tu1 -v > /dev/null          %7.3f s   od / Refresh  = %.2f\n", o, o / r);
    std::printf("  Set! of 1,000,000 codes, read back by xclip    %7.3f s\n", Median(set));
    std::printf("  peak resident memory of the program            %7.0f MB\n", peak);
    std::printf("  listing shown: %zu of %zu characters and a line break (%s)\n", shown, expected,
                complete ? "complete" : "INCOMPLETE");
    return complete ? 0 : 1;
}
