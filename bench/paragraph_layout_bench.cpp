// What laying out the rich-text view's paste of random bytes costs the
// toolkit, by hand, on the offscreen platform: 64K characters of random
// bytes 1..255 read as UTF-8, as a paste into the view takes them, laid out
// paragraph by paragraph (as the view's layout thread does) in the view's
// font at its width, by THREADS threads that are kept, with the fonts they
// have loaded, from round to round. Each round is new random text unless
// --same is given; --no-shaping asks the toolkit not to shape scripts that
// can do without. Prints each round's time and, at the end, the resident
// memory. Before the rounds, --hold-families has each thread load a font of
// every installed family (and keep it), and --complex-first lays out, timed,
// a character of each script that random text touches and that must be
// shaped (with a replacement character and two letters after each).
//
//   build-bench/bench/paragraph_layout_bench [THREADS] [ROUNDS] [--same] [--no-shaping]
//       [--hold-families] [--complex-first]

#include "toolkits/qt/PlainTextLayout.h"
#include "tests/support/timing.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <atomic>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qsizetype kCapacity = 64 * 1024;

// A paragraph of the paste, as the document splits it.
struct Paragraph {
    QString text;
    Qt::LayoutDirection direction;
};

std::vector<Paragraph> Paragraphs(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string bytes(static_cast<std::size_t>(kCapacity) * 4, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(rng));
    QTextDocument doc;
    QTextCursor(&doc).insertText(
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).left(kCapacity));
    std::vector<Paragraph> paragraphs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        paragraphs.push_back({block.text(), block.textDirection()});
    return paragraphs;
}

// A character of each script that must be shaped, as random text gives them:
// Syriac, Thaana, N'Ko, the Indic scripts, Sinhala, Khmer.
std::vector<Paragraph> ComplexScripts()
{
    std::vector<Paragraph> paragraphs;
    for (const char16_t c : {u'\u0710', u'\u0780', u'\u07CA', u'\u0915', u'\u0995', u'\u0A15', u'\u0A95',
                             u'\u0B15', u'\u0B95', u'\u0C15', u'\u0C95', u'\u0D15', u'\u0D9A', u'\u1780'})
        paragraphs.push_back({QString(QChar(c)) + QChar(0xFFFD) + QStringLiteral("a\u00E9"), Qt::LeftToRight});
    return paragraphs;
}

constexpr qreal kWidth = 400; // the view's page, less its margins

using tamsel::timing::Millis;
using tamsel::timing::StatusKiB;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Random text touches every script the fonts lack.
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    QGuiApplication app(argc, argv);
    std::vector<std::string> numbers;
    bool same = false;
    bool noShaping = false;
    bool holdFamilies = false;
    bool complexFirst = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--same") == 0)
            same = true;
        else if (std::strcmp(argv[i], "--hold-families") == 0)
            holdFamilies = true;
        else if (std::strcmp(argv[i], "--complex-first") == 0)
            complexFirst = true;
        else if (std::strcmp(argv[i], "--no-shaping") == 0)
            noShaping = true;
        else
            numbers.emplace_back(argv[i]);
    }
    const int threads = numbers.size() > 0 ? std::max(1, std::atoi(numbers[0].c_str())) : 1;
    const int rounds = numbers.size() > 1 ? std::max(1, std::atoi(numbers[1].c_str())) : 20;

    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    if (noShaping)
        font.setStyleStrategy(QFont::PreferNoShaping);
    const long idle = StatusKiB("VmRSS:");

    std::vector<Paragraph> paragraphs;
    // The options a document lays its paragraphs out with.
    const QTextOption option = QTextDocument().defaultTextOption();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> quit{false};
    std::barrier sync(threads + 1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // A font of the thread's own: the toolkit keeps what it found in it.
            QFont own = font;
            own.setKerning(!own.kerning());
            own.setKerning(font.kerning());
            if (holdFamilies) {
                for (const QString& family : QFontDatabase::families()) {
                    QFont held(family);
                    held.setPointSize(10);
                    QFontMetrics(held).height(); // the thread's fonts keep it
                }
            }
            for (;;) {
                sync.arrive_and_wait();
                if (quit)
                    return;
                for (std::size_t i; (i = next.fetch_add(1)) < paragraphs.size();) {
                    QTextLayout layout(paragraphs[i].text, own);
                    tamsel::qt::PlainTextLayout::LayOutParagraph(layout, option, paragraphs[i].direction, kWidth);
                }
                sync.arrive_and_wait();
            }
        });

    const auto run = [&] {
        next = 0;
        return Millis([&] {
            sync.arrive_and_wait();
            sync.arrive_and_wait();
        });
    };
    if (complexFirst) {
        paragraphs = ComplexScripts();
        std::printf("the scripts that must be shaped, first: %.1f ms\n", run());
    }
    std::printf("%d thread(s), %s text each round%s%s; ms a round:", threads, same ? "the same" : "new",
                noShaping ? ", no shaping" : "", holdFamilies ? ", every family's font held" : "");
    for (int r = 0; r < rounds; ++r) {
        paragraphs = Paragraphs(same ? 1 : static_cast<unsigned>(r + 1));
        std::printf(" %.1f", run());
        std::fflush(stdout);
    }
    std::printf("\nresident memory above the idle program: %.1f MB\n", static_cast<double>(StatusKiB("VmRSS:") - idle) / 1024);
    quit = true;
    sync.arrive_and_wait();
    for (std::thread& worker : workers)
        worker.join();
    return 0;
}
