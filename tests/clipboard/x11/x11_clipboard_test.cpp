// The X11 clipboard against real peers (xclip, xsel, and owners of our own)
// on an X server of its own.

#include "clipboard/Exception.h"
#include "clipboard/TClipboard.h"
#include "toolkits/qt/ClipboardForPaste.h"
#include "toolkits/qt/QtHostLoop.h"
#include "clipboard/x11/X11ClipboardKeeper.h"
#include "clipboard/x11/X11ClipboardSystem.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace tamsel {
namespace {

std::string Bytes(int from, int to)
{
    std::string bytes;
    for (int b = from; b <= to; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

QByteArray ToQt(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FromQt(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A connection of the test's own, for looking at the selection.
class Display {
public:
    Display() : conn_(xcb_connect(nullptr, nullptr)) {}
    ~Display() { xcb_disconnect(conn_); }

    xcb_atom_t Atom(const std::string& name)
    {
        auto* reply = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    xcb_window_t Owner()
    {
        auto* reply = xcb_get_selection_owner_reply(
            conn_, xcb_get_selection_owner(conn_, Atom("CLIPBOARD")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return owner;
    }

    void ClearOwner()
    {
        xcb_set_selection_owner(conn_, XCB_NONE, Atom("CLIPBOARD"), XCB_CURRENT_TIME);
        Owner(); // a round trip: done before the next request of anyone
    }

private:
    xcb_connection_t* conn_;
};

// Runs the event loop (so that this process's own clipboard keeps serving)
// until `done` or the time is up.
// Counts the clicks a window is given.
struct InputCounter : QObject {
    int clicks = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        clicks += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

// Processor time of the whole process so far.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <typename Done>
bool RunUntil(Done done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Lets the event loop go idle once, as it does between two commands.
void Idle()
{
    QTimer::singleShot(0, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs `change` and waits until the server's selection owner is as `wanted`
// says and the toolkit has seen the clipboard change hands: only then is its
// idea of the server time recent enough for it to take the clipboard over.
// (In the program a click or key press refreshes it.) A change seen late
// from an earlier step alone does not do.
template <typename Change, typename Wanted>
bool ChangeOwner(Change change, Wanted wanted)
{
    bool changed = false;
    QMetaObject::Connection seen = QObject::connect(
        QGuiApplication::clipboard(), &QClipboard::changed,
        [&](QClipboard::Mode mode) { changed = changed || mode == QClipboard::Clipboard; });
    change();
    // Generous: a loaded machine is slow to start a peer under the sanitizers.
    const bool ok = RunUntil([&] { return changed && wanted(); }, 15000);
    QObject::disconnect(seen);
    return ok;
}

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StopPeers();
        clipboard = std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>());
    }

    void TearDown() override { StopPeers(); }

    // Ends every peer and leaves the clipboard without an owner.
    void StopPeers()
    {
        if (display.Owner() == XCB_NONE && peers.empty())
            return;
        const bool seen = ChangeOwner(
            [&] {
                for (auto& peer : peers) {
                    peer->kill();
                    peer->waitForFinished();
                }
                display.ClearOwner();
            },
            [&] { return display.Owner() == XCB_NONE; });
        EXPECT_TRUE(seen || display.Owner() == XCB_NONE);
        peers.clear();
    }

    // Makes `program` the clipboard's owner and keeps it running for the
    // test. It must stay in the foreground.
    void StartOwner(const QString& program, const QStringList& args, const std::string& input = {})
    {
        auto& peer = peers.emplace_back(std::make_unique<QProcess>());
        peer->setStandardErrorFile(QProcess::nullDevice()); // xclip -quiet still chatters
        // A new owner, not the one before it (which may be this process). An
        // owner that needs no input may take the clipboard as soon as it
        // starts, so the start is the change that is watched.
        const xcb_window_t before = display.Owner();
        bool started = false;
        ASSERT_TRUE(ChangeOwner(
            [&] {
                peer->start(program, args);
                started = peer->waitForStarted();
                if (started && !input.empty())
                    peer->write(ToQt(input));
                peer->closeWriteChannel();
            },
            [&] {
                const xcb_window_t now = display.Owner();
                return now != XCB_NONE && now != before;
            }))
            << program.toStdString();
        ASSERT_TRUE(started) << program.toStdString();
    }

    void PutWithXclip(const std::string& bytes, const char* target = "UTF8_STRING")
    {
        StartOwner("xclip", {"-quiet", "-selection", "clipboard", "-t", target, "-i"}, bytes);
    }

    // The output of a peer that reads the clipboard.
    static std::string Read(const QString& program, const QStringList& args)
    {
        QProcess peer;
        peer.start(program, args);
        EXPECT_TRUE(peer.waitForStarted()) << program.toStdString();
        peer.closeWriteChannel();
        QByteArray output;
        QObject::connect(&peer, &QProcess::readyReadStandardOutput, [&] { output += peer.readAllStandardOutput(); });
        const bool finished = RunUntil([&] { return peer.state() == QProcess::NotRunning; });
        EXPECT_TRUE(finished) << program.toStdString() << " did not finish";
        if (!finished) {
            peer.kill();
            peer.waitForFinished();
        }
        output += peer.readAllStandardOutput();
        return FromQt(output);
    }

    std::vector<FormatId> ListedFormats()
    {
        std::vector<FormatId> formats;
        const int count = clipboard->FormatCount();
        for (int i = 0; i < count; ++i)
            formats.push_back(clipboard->Formats(i));
        return formats;
    }

    std::vector<FormatId> TargetsByXclip()
    {
        std::vector<FormatId> atoms;
        const std::string names = Read("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
        std::size_t start = 0;
        while (start < names.size()) {
            std::size_t end = names.find('\n', start);
            if (end == std::string::npos)
                end = names.size();
            if (end > start)
                atoms.push_back(display.Atom(names.substr(start, end - start)));
            start = end + 1;
        }
        return atoms;
    }

    Display display;
    std::unique_ptr<TClipboard> clipboard;
    std::vector<std::unique_ptr<QProcess>> peers;
};

TEST_F(X11ClipboardTest, ReadsTheOwnersTextByteForByte)
{
    const struct {
        const char* target;
        std::string put;
        std::string text;
    } cases[] = {
        {"UTF8_STRING", Bytes(1, 255), Bytes(1, 255)},
        {"UTF8_STRING", "\x48\x01\xff\xe9\x41", "\x48\x01\xff\xe9\x41"},
        {"UTF8_STRING", "A\0B"s, "A"},
        {"UTF8_STRING", "\0AB"s, ""},
        {"UTF8_STRING", "\xc0\xaf\xed\xa0\x80\xf8\x88\x80\x80\x80\xc3\x28\xe2\x82", // not UTF-8
         "\xc0\xaf\xed\xa0\x80\xf8\x88\x80\x80\x80\xc3\x28\xe2\x82"},
        {"STRING", "\xe9t\xe9\r\n", "\xe9t\xe9\r\n"},
        {"image/png", "\x89PNG", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        PutWithXclip(c.put, c.target);
        // A fresh system each time, whose first call is the format count.
        clipboard = std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>());
        EXPECT_EQ(ListedFormats(), TargetsByXclip());
        EXPECT_EQ(clipboard->GetAsText(), c.text);
        StopPeers();
    }
}

TEST_F(X11ClipboardTest, PeersReadTheWrittenBytesUnchanged)
{
    const struct {
        std::string written;
        std::string read;
    } cases[] = {
        {"\xff", "\xff"},
        {"\xe9", "\xe9"},
        {"\r\n", "\r\n"},
        {Bytes(1, 31), Bytes(1, 31)},
        {Bytes(1, 255), Bytes(1, 255)},
        {"A\0B"s, "A"},
    };
    for (const auto& c : cases) {
        clipboard->SetAsText(c.written);
        EXPECT_EQ(Read("xclip", {"-o", "-selection", "clipboard"}), c.read);
        EXPECT_EQ(Read("xsel", {"-b", "-o"}), c.read);
        EXPECT_EQ(clipboard->GetAsText(), c.read) << "read back by this process, which owns it";
    }
    EXPECT_EQ(ListedFormats(), TargetsByXclip());
}

TEST_F(X11ClipboardTest, ReadsWhatThisProcessCopied)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8("H\xc3\xa9!"));
    EXPECT_EQ(clipboard->GetAsText(), "H\xc3\xa9!");
    EXPECT_EQ(ListedFormats(), TargetsByXclip());
}

TEST_F(X11ClipboardTest, NoOwnerGivesNoTextAndNoFormats)
{
    EXPECT_EQ(clipboard->GetAsText(), "");
    EXPECT_EQ(clipboard->FormatCount(), 0);
    EXPECT_EQ(clipboard->Formats(0), 0u);
}

// What the scripted owner lists for --targets n.
std::vector<FormatId> ScriptedTargets(Display& display, std::size_t n)
{
    std::vector<FormatId> atoms;
    for (std::size_t i = 0; i < n; ++i)
        atoms.push_back(i == 0   ? display.Atom("TARGETS")
                        : i == 1 ? display.Atom("UTF8_STRING")
                                 : static_cast<FormatId>(1 + (i - 2) % 68));
    return atoms;
}

// A file of `bytes` removed with the object.
class TextFile {
public:
    explicit TextFile(const std::string& bytes)
    {
        file_.open();
        file_.write(ToQt(bytes));
        file_.flush();
    }
    QString Path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
};

// `size` bytes of 1 to 251 over and over: no zero, and a period that is no
// power of two, so that a piece lost or repeated on the way shows.
std::string Pattern(std::size_t size)
{
    const std::string period = Bytes(1, 251);
    std::string bytes;
    bytes.reserve(size + period.size());
    while (bytes.size() < size)
        bytes += period;
    bytes.resize(size);
    return bytes;
}

TEST_F(X11ClipboardTest, TargetsAnswersOfEveryShape)
{
    const std::vector<FormatId> usual = ScriptedTargets(display, 2);
    const struct {
        QStringList owner;
        std::vector<FormatId> formats;
        std::string text;
    } cases[] = {
        // The text is the owner's answer to its second request: listing the
        // formats one open at a time asked for them once.
        {{"--targets", "1000"}, ScriptedTargets(display, 1000), "reply 2"},
        {{"--targets", "100000"}, ScriptedTargets(display, 100000), "reply 2"},
        {{"--targets-type", "TARGETS"}, usual, "reply 2"},
        // No list of atoms: no formats, and so no text.
        {{"--targets", "0"}, {}, ""},
        {{"--targets-type", "STRING"}, {}, ""},
        {{"--targets-format", "8"}, {}, ""},
        {{"--targets-format", "16"}, {}, ""},
        {{"--targets-format", "8", "--targets-bytes", "7"}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner.join(' ').toStdString());
        StartOwner(TAMSEL_SCRIPTED_OWNER, c.owner);
        clipboard = std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(ListedFormats() == c.formats);
        EXPECT_EQ(clipboard->GetAsText(), c.text);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        StopPeers();
    }
}

TEST_F(X11ClipboardTest, HostileTransfersEndWithAMessageAndTheNextReadWorks)
{
    X11ClipboardLimits limits;
    limits.maxDataBytes = 1u << 20;
    limits.maxFormats = 1000;
    limits.maxTransfer = std::chrono::milliseconds(500);
    const std::string full = Pattern(limits.maxDataBytes);
    const TextFile fullFile(full);
    const TextFile overFile(full + "x");
    const TextFile smallFile(Pattern(100));

    const struct {
        QString program;
        QStringList args;
        std::string input;
        std::string text;     // when it reads
        std::string message;  // when it fails
        int atLeastMs = 0;
    } cases[] = {
        {"xclip", {"-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i"}, full, full, ""},
        {"xclip", {"-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i"}, full + "x", "", "Clipboard text too large"},
        {TAMSEL_SCRIPTED_OWNER, {"--text", overFile.Path()}, "", "", "Clipboard text too large"},
        {TAMSEL_SCRIPTED_OWNER, {"--incr", "65536", "--forever"}, "", "", "Clipboard text too large"},
        {TAMSEL_SCRIPTED_OWNER, {"--text", fullFile.Path(), "--incr", "4096", "--die-after", "3"}, "", "", "Cannot open clipboard"},
        {TAMSEL_SCRIPTED_OWNER, {"--text", smallFile.Path(), "--incr", "1", "--piece-delay", "20"}, "", "", "Cannot open clipboard", 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.program + " " + c.args.join(' ')).toStdString());
        StartOwner(c.program, c.args, c.input);
        clipboard = std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>(limits));
        const auto start = std::chrono::steady_clock::now();
        try {
            EXPECT_TRUE(clipboard->GetAsText() == c.text);
            EXPECT_EQ(c.message, "") << "no failure";
        } catch (const ClipboardError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(c.atLeastMs));
        EXPECT_LT(took, std::chrono::milliseconds(1500));
        EXPECT_EQ(clipboard->OpenCount(), 0);

        StopPeers();
        PutWithXclip("after");
        EXPECT_EQ(clipboard->GetAsText(), "after");
        StopPeers();
    }
}

// An owner (or a bridge standing in for one) that refuses what it offers,
// and a transfer that goes wrong, fail the read: the clipboard is not shown
// as empty, nor a text with a piece missing or mixed as whole.
TEST_F(X11ClipboardTest, RefusedAndBrokenTransfersAreFailedReads)
{
    const std::string text = Pattern(100);
    const TextFile file(text);
    const QStringList incr = {"--text", file.Path(), "--incr", "16"};
    const struct {
        QStringList owner;
        bool listed;      // the formats are listed
        std::string read; // the text, when it reads
    } cases[] = {
        {{"--refuse", "TARGETS"}, false, ""},
        {{"--refuse", "UTF8_STRING"}, true, ""},
        {{"--text", file.Path(), "--notify-first"}, true, ""},
        {{"--text", file.Path(), "--notify-property", "ELSEWHERE"}, false, ""},
        {incr + QStringList{"--notify-first"}, true, ""},
        {incr + QStringList{"--steal-piece", "1"}, true, ""},
        {incr + QStringList{"--steal-piece", "3"}, true, ""},
        {incr + QStringList{"--odd-type", "2"}, true, ""},
        {incr + QStringList{"--odd-format", "3"}, true, ""},
        // A notice any client can send is not the server's.
        {incr + QStringList{"--forge-notify", "--piece-delay", "100"}, true, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner.join(' ').toStdString());
        StartOwner(TAMSEL_SCRIPTED_OWNER, c.owner);
        clipboard = std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>());
        const auto start = std::chrono::steady_clock::now();
        try {
            EXPECT_EQ(ListedFormats().size(), 2u);
            EXPECT_TRUE(c.listed) << "listed";
        } catch (const ClipboardError& error) {
            EXPECT_FALSE(c.listed);
            EXPECT_STREQ(error.what(), "Cannot open clipboard");
        }
        try {
            EXPECT_EQ(clipboard->GetAsText(), c.read);
            EXPECT_FALSE(c.read.empty()) << "read as empty";
        } catch (const ClipboardError& error) {
            EXPECT_TRUE(c.read.empty()) << "failed";
            EXPECT_STREQ(error.what(), "Cannot open clipboard");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800));
        EXPECT_EQ(clipboard->OpenCount(), 0);
        StopPeers();
    }
}

// What the bytes window reads: a format by its atom, named by the atom's
// name, every byte as the owner gives it; TARGETS as the server delivers
// format 32 items to this client, 4 bytes each in its own byte order.
TEST_F(X11ClipboardTest, FormatsAreNamedAndReadWholeZerosAndAllAsTheServerDeliversThem)
{
    EXPECT_EQ(clipboard->FormatName(XCB_ATOM_STRING), "STRING");
    EXPECT_EQ(clipboard->FormatName(display.Atom("TARGETS")), "TARGETS");
    EXPECT_EQ(clipboard->FormatName(0x1ffffff0), "") << "an atom the server does not know";

    const std::string zeros = "<b>\0x</b>\0\0"s;
    PutWithXclip(zeros, "application/x-tamsel-zeros");
    const FormatId format = display.Atom("application/x-tamsel-zeros");
    EXPECT_EQ(clipboard->FormatName(format), "application/x-tamsel-zeros");
    FormatData data = clipboard->ReadFormat(format);
    EXPECT_EQ(data.kind, FormatData::Kind::Bytes);
    EXPECT_TRUE(data.bytes == zeros);

    data = clipboard->ReadFormat(display.Atom("TARGETS"));
    const std::vector<FormatId> targets = TargetsByXclip();
    ASSERT_EQ(data.bytes.size(), targets.size() * 4);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        std::uint32_t item = 0;
        std::memcpy(&item, data.bytes.data() + 4 * i, 4);
        EXPECT_EQ(item, targets[i]) << i;
    }
    StopPeers();
    EXPECT_EQ(clipboard->ReadFormat(format).kind, FormatData::Kind::Absent) << "no owner";

    const std::string big = Pattern(8u << 20);
    PutWithXclip(big, "application/x-tamsel-big");
    data = clipboard->ReadFormat(display.Atom("application/x-tamsel-big"));
    EXPECT_TRUE(data.bytes == big) << data.bytes.size();
    EXPECT_EQ(clipboard->OpenCount(), 0);
}

TEST_F(X11ClipboardTest, AFormatOfASilentOwnerFailsAsARefreshDoes)
{
    StartOwner(TAMSEL_SCRIPTED_OWNER, {"--delays", "never"});
    const auto start = std::chrono::steady_clock::now();
    try {
        clipboard->ReadFormat(display.Atom("UTF8_STRING"));
        ADD_FAILURE() << "no failure";
    } catch (const ClipboardError& error) {
        EXPECT_STREQ(error.what(), "Cannot open clipboard");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(clipboard->OpenCount(), 0);
}

TEST_F(X11ClipboardTest, FormatsBeyondTheLimitAreNotListed)
{
    X11ClipboardLimits limits;
    limits.maxFormats = 1000;
    StartOwner(TAMSEL_SCRIPTED_OWNER, {"--targets", "1001"});
    clipboard = std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>(limits));
    std::vector<FormatId> first = ScriptedTargets(display, 1000);
    EXPECT_TRUE(ListedFormats() == first);
    EXPECT_EQ(clipboard->Formats(1000), 0u);
    EXPECT_EQ(clipboard->GetAsText(), "reply 2");
}

TEST_F(X11ClipboardTest, KeptFormatsFollowEveryChangeOfOwner)
{
    // One system throughout: what it learns in one command must not outlive
    // the command (the loop goes idle between two), nor the owner it came
    // from. The changes of owner here are made between commands.
    PutWithXclip("one");
    EXPECT_EQ(ListedFormats(), TargetsByXclip());
    EXPECT_EQ(clipboard->GetAsText(), "one");
    EXPECT_EQ(clipboard->GetAsText(), "one"); // within the same command
    PutWithXclip("two");
    Idle();
    EXPECT_EQ(clipboard->GetAsText(), "two");
    StopPeers();
    Idle();
    EXPECT_EQ(clipboard->FormatCount(), 0);
    PutWithXclip("\x89PNG", "image/png");
    Idle();
    EXPECT_EQ(ListedFormats(), TargetsByXclip());
    EXPECT_EQ(clipboard->GetAsText(), "");
    clipboard->SetAsText("mine");
    EXPECT_EQ(ListedFormats(), TargetsByXclip());
    EXPECT_EQ(clipboard->GetAsText(), "mine");
    clipboard->SetAsText("");
    EXPECT_EQ(clipboard->GetAsText(), "");
    StartOwner(TAMSEL_SCRIPTED_OWNER, {"--targets", "5"});
    Idle();
    EXPECT_TRUE(ListedFormats() == ScriptedTargets(display, 5));
}

// A view can begin on the text while an incremental transfer brings it:
// it is told of every piece, each time of all that came so far, never of
// what comes after a zero byte; and (with nothing) before the text moves,
// which it does when it outgrows the size the owner announced, and at the
// end. A text that comes at once is not told of.
TEST_F(X11ClipboardTest, TheTextIsToldOfWhileItArrivesUpToItsFirstZero)
{
    std::string bytes = Pattern(1u << 20);
    bytes[700000] = '\0';
    const std::string text = bytes.substr(0, 700000);
    const TextFile file(bytes);
    const struct {
        QStringList args;
        bool told;
        bool outgrows = false; // the size announced
    } cases[] = {
        {{"--text", file.Path(), "--incr", "65536"}, true},
        {{"--text", file.Path(), "--incr", "65536", "--announce", "100000"}, true, true},
        {{"--text", file.Path()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        StartOwner(TAMSEL_SCRIPTED_OWNER, c.args, "");
        std::vector<std::size_t> sizes;
        std::string_view last; // where the text told of was, still there until told otherwise
        std::size_t moves = 0;
        const std::string read = clipboard->GetAsText([&](std::string_view arrived, std::size_t expected) {
            if (arrived.empty()) {
                EXPECT_TRUE(last == std::string_view(text).substr(0, last.size()));
                last = {};
                ++moves;
                return;
            }
            EXPECT_TRUE(arrived == std::string_view(text).substr(0, arrived.size())) << arrived.size();
            if (!c.outgrows)
                EXPECT_GE(expected, arrived.size());
            sizes.push_back(arrived.size());
            last = arrived;
        });
        EXPECT_TRUE(read == text);
        if (c.told) {
            // Before each time it moved, and at the end.
            if (c.outgrows)
                EXPECT_GE(moves, 2u);
            else
                EXPECT_EQ(moves, 1u);
            EXPECT_TRUE(last.empty());
            ASSERT_GE(sizes.size(), 10u);
            EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
            EXPECT_EQ(sizes.back(), text.size());
        } else {
            EXPECT_TRUE(sizes.empty());
        }
        StopPeers();
    }
}

TEST_F(X11ClipboardTest, SixtyFourMebibytesInAndSixteenOut)
{
    const std::string big = Pattern(64u << 20);
    PutWithXclip(big);
    EXPECT_TRUE(clipboard->GetAsText() == big);
    StopPeers();

    std::string out = big.substr(0, 16u << 20);
    std::reverse(out.begin(), out.end());
    clipboard->SetAsText(out);
    EXPECT_TRUE(Read("xclip", {"-o", "-selection", "clipboard"}) == out);
}

TEST_F(X11ClipboardTest, OwnerThatDoesNotAnswerFailsInTwoSecondsWithoutSpinningAndItsLateAnswerIsDropped)
{
    // The first request is answered after the reader gave up, the second
    // one (the next read's) after that late answer went out.
    StartOwner(TAMSEL_SCRIPTED_OWNER, {"--delays", "2600,900"});

    // Input for a window of ours is queued when the read starts; the wait
    // leaves it alone, and must not spin on it.
    QWindow window;
    window.setGeometry(0, 0, 200, 200);
    window.show();
    ASSERT_TRUE(RunUntil([&] { return window.isExposed(); }, 5000));
    RunUntil([] { return false; }, 200); // settled
    InputCounter input;
    window.installEventFilter(&input);
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "20", "20", "click", "1", "sleep", "0.1"}), 0);

    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = CpuSeconds();
    try {
        clipboard->GetAsText();
        ADD_FAILURE() << "no failure";
    } catch (const ClipboardError& error) {
        EXPECT_STREQ(error.what(), "Cannot open clipboard");
    }
    const double cpu = CpuSeconds() - cpuBefore;
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::milliseconds(2600));
    EXPECT_LT(cpu, 0.5) << "seconds of processor time while waiting";
    EXPECT_EQ(clipboard->OpenCount(), 0);

    EXPECT_EQ(input.clicks, 0) << "input handled during the wait";

    EXPECT_EQ(clipboard->GetAsText(), "reply 3");
    EXPECT_EQ(clipboard->FormatCount(), 2);

    // The click was waiting all along: held, it is handed on once the loop
    // goes idle, as it does when a command has ended.
    Idle();
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "60", "60"}), 0);
    EXPECT_TRUE(RunUntil([&] { return input.clicks > 0; }, 5000));
}

// The text targets this program serves, and all it lists.
const QStringList kTextTargets = {"UTF8_STRING", "STRING", "TEXT", "text/plain", "text/plain;charset=utf-8"};

// Processes on this display that keep a text of ours after its program ended.
int Keepers()
{
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
    int count = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        QFile environ("/proc/" + pid + "/environ");
        if (!cmdline.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = cmdline.readAll().split('\0').value(0);
        if (name == "tamsel-clipboard-keeper" && environ.readAll().split('\0').contains(display))
            ++count;
    }
    return count;
}

class X11OwnerTest : public X11ClipboardTest {
protected:
    X11ClipboardSystem& System() { return static_cast<X11ClipboardSystem&>(clipboard->System()); }

    // Starts a peer and gathers what it prints while the test goes on.
    struct Peer {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QByteArray output;
        bool Done() const { return process->state() == QProcess::NotRunning; }
    };
    static std::unique_ptr<Peer> Start(const QString& program, const QStringList& args)
    {
        auto peer = std::make_unique<Peer>();
        QProcess* p = peer->process.get();
        QByteArray* output = &peer->output;
        QObject::connect(p, &QProcess::readyReadStandardOutput, [p, output] { *output += p->readAllStandardOutput(); });
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted()) << program.toStdString();
        p->closeWriteChannel();
        return peer;
    }

    // Every text target read by xclip, and the default one by xsel.
    void ExpectServedEverywhere(const std::string& expected)
    {
        for (const QString& target : kTextTargets)
            EXPECT_EQ(Read("xclip", {"-o", "-selection", "clipboard", "-t", target}), expected) << target.toStdString();
        EXPECT_EQ(Read("xsel", {"-b", "-o"}), expected);
    }

    std::vector<FormatId> Served()
    {
        std::vector<FormatId> atoms = {display.Atom("TARGETS"), display.Atom("TIMESTAMP"), display.Atom("MULTIPLE")};
        for (const QString& target : kTextTargets)
            atoms.push_back(display.Atom(target.toStdString()));
        return atoms;
    }
};

TEST_F(X11OwnerTest, EveryOfferedTextTargetGivesTheStoredBytesUpToTheFirstZero)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const struct {
        std::string set;
        std::string read;
    } cases[] = {
        {"\x48\xc8\x41\x01\xff\x0d\x0a\x80", "\x48\xc8\x41\x01\xff\x0d\x0a\x80"}, // 72 200 65 1 255 13 10 128
        {Bytes(1, 255), Bytes(1, 255)},
        {Bytes(1, 255) + all, Bytes(1, 255)}, // every value, a zero among them
        {all, ""},
        {"A\0B"s, "A"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set.size());
        clipboard->SetAsText(c.set);
        EXPECT_EQ(TargetsByXclip(), Served());
        ExpectServedEverywhere(c.read);
        EXPECT_EQ(clipboard->GetAsText(), c.read) << "read back by this process, which serves it";
        EXPECT_EQ(ListedFormats(), Served());
    }
    // TIMESTAMP: the server time it took the clipboard at, an INTEGER.
    const std::string stamp = Read("xclip", {"-o", "-selection", "clipboard", "-t", "TIMESTAMP"});
    EXPECT_FALSE(stamp.empty());
    EXPECT_NE(stamp, "0");
    // Emptied and nothing stored: owned, with no text to give.
    clipboard->Open();
    System().Empty();
    clipboard->Close();
    EXPECT_TRUE(System().Owning());
    const std::vector<FormatId> served = Served();
    const std::vector<FormatId> bare(served.begin(), served.begin() + 3);
    EXPECT_EQ(TargetsByXclip(), bare);
    EXPECT_EQ(clipboard->GetAsText(), "");
}

TEST_F(X11OwnerTest, SixtyFourMebibytesGoByIncrToAPeerAndToThisProcess)
{
    const std::string big = Pattern(64u << 20);
    clipboard->SetAsText(big);
    EXPECT_TRUE(Read("xclip", {"-o", "-selection", "clipboard"}) == big);
    Idle();
    EXPECT_TRUE(clipboard->GetAsText() == big);
    EXPECT_EQ(System().Transfers(), 0u);
}

TEST_F(X11OwnerTest, WithoutTheToolkitsLoopThePollLoopServesThisProcessItsOwnTextPieceByPiece)
{
    // As in a process without a toolkit: the reader waits in poll(), which
    // must let the owner put each next piece.
    HostLoop* const toolkit = SetHostLoop(nullptr);
    X11ClipboardLimits limits;
    limits.maxPieceBytes = 64 * 1024;
    {
        TClipboard plain(std::make_unique<X11ClipboardSystem>(limits));
        const std::string text = Pattern((1u << 20) + 17);
        plain.SetAsText(text);
        EXPECT_TRUE(plain.GetAsText() == text);
        EXPECT_EQ(static_cast<X11ClipboardSystem&>(plain.System()).Transfers(), 0u);
        SetHostLoop(toolkit);
        clipboard->SetAsText("A"); // taken back, so that none keeps the text
        EXPECT_EQ(Read("xclip", {"-o", "-selection", "clipboard"}), "A");
    }
    SetHostLoop(toolkit);
}

TEST_F(X11OwnerTest, TwentyReadersAtOnceEachGetTheWholeText)
{
    X11ClipboardLimits limits;
    limits.maxPieceBytes = 64 * 1024; // many pieces each, interleaved
    clipboard = std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>(limits));
    const std::string text = Pattern((1u << 20) + 17);
    clipboard->SetAsText(text);
    std::vector<std::unique_ptr<Peer>> readers;
    for (int i = 0; i < 20; ++i)
        readers.push_back(Start(i % 2 ? "xsel" : "xclip",
                                i % 2 ? QStringList{"-b", "-o"} : QStringList{"-o", "-selection", "clipboard"}));
    EXPECT_TRUE(RunUntil([&] {
        return std::all_of(readers.begin(), readers.end(), [](const auto& r) { return r->Done(); });
    }));
    for (auto& reader : readers) {
        reader->output += reader->process->readAllStandardOutput();
        EXPECT_TRUE(FromQt(reader->output) == text) << reader->output.size() << " bytes";
    }
    EXPECT_EQ(System().Transfers(), 0u);
}

TEST_F(X11OwnerTest, AReaderThatStallsOrIsKilledIsDroppedAndHoldsUpNoOne)
{
    X11ClipboardLimits limits;
    limits.maxPieceBytes = 64 * 1024;
    limits.readerPatience = std::chrono::milliseconds(800);
    clipboard = std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>(limits));
    const std::string text = Pattern(1u << 20);
    clipboard->SetAsText(text);

    auto stalled = Start(TAMSEL_STALLING_READER, {"UTF8_STRING", "2"});
    auto killed = Start(TAMSEL_STALLING_READER, {"UTF8_STRING", "3"});
    ASSERT_TRUE(RunUntil([&] { return stalled->output.contains("stalled") && killed->output.contains("stalled"); }, 5000));
    EXPECT_EQ(System().Transfers(), 2u);
    const auto start = std::chrono::steady_clock::now();
    killed->process->kill();
    EXPECT_TRUE(RunUntil([&] { return System().Transfers() == 1; }, 400)) << "a reader that died is dropped at once";

    // Meanwhile another reader is served in full.
    EXPECT_TRUE(Read("xclip", {"-o", "-selection", "clipboard"}) == text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
    EXPECT_EQ(System().Transfers(), 1u);

    // The one that stalls is dropped after its time, while still running.
    EXPECT_TRUE(RunUntil([&] { return System().Transfers() == 0; }, 3000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_FALSE(stalled->Done());
    stalled->process->kill();
    stalled->process->waitForFinished();
    killed->process->waitForFinished();
    EXPECT_TRUE(Read("xclip", {"-o", "-selection", "clipboard"}) == text);
}

TEST_F(X11OwnerTest, AnotherOwnerEndsTheServing)
{
    clipboard->SetAsText("mine");
    EXPECT_TRUE(System().Owning());
    PutWithXclip("theirs");
    EXPECT_TRUE(RunUntil([&] { return !System().Owning(); }, 3000));
    EXPECT_EQ(clipboard->GetAsText(), "theirs");
    EXPECT_EQ(Read("xclip", {"-o", "-selection", "clipboard"}), "theirs");
    // Destroyed without owning: nothing is left to keep it.
    clipboard.reset();
    EXPECT_EQ(Keepers(), 0);
    EXPECT_EQ(Read("xclip", {"-o", "-selection", "clipboard"}), "theirs");
}

TEST_F(X11OwnerTest, TheTextOutlivesTheSystemUntilAnotherOwnerTakesIt)
{
    const std::string bytes = "\x48\xc8\x41\x01\xff\x0d\x0a\x80";
    clipboard->SetAsText(bytes);
    clipboard.reset(); // as at the end of the program
    EXPECT_EQ(Keepers(), 1);
    EXPECT_EQ(TargetsByXclip(), Served());
    ExpectServedEverywhere(bytes);

    PutWithXclip("next");
    EXPECT_TRUE(RunUntil([] { return Keepers() == 0; }, 3000)) << "the keeper still runs";
    EXPECT_EQ(Read("xclip", {"-o", "-selection", "clipboard"}), "next");
}

TEST_F(X11OwnerTest, TheTextGoesToAClipboardManagerWhereOneRuns)
{
    auto manager = Start(TAMSEL_CLIPBOARD_MANAGER, {"--also", "image/png"});
    ASSERT_TRUE(RunUntil([&] { return manager->output.contains("ready"); }, 5000));
    const std::string bytes = "\x48\xc8\x41\x01\xff\x0d\x0a\x80";
    clipboard->SetAsText(bytes);
    clipboard.reset();
    EXPECT_TRUE(RunUntil([&] { return manager->output.contains("done"); }, 5000));
    // Asked for in one MULTIPLE request: the text targets given, the one
    // not offered refused.
    for (const QString& target : kTextTargets)
        EXPECT_TRUE(manager->output.contains(("saved " + target + " 8\n").toUtf8())) << manager->output.toStdString();
    EXPECT_TRUE(manager->output.contains("refused image/png\n")) << manager->output.toStdString();
    EXPECT_EQ(Keepers(), 0);
    ExpectServedEverywhere(bytes);
    manager->process->kill();
    manager->process->waitForFinished();
}

// A manager that answers and keeps nothing (as sway's X window manager
// does) does not take the clipboard: the program's own keeper keeps it.
TEST_F(X11OwnerTest, AManagerThatAnswersButDoesNotTakeTheClipboardLeavesItToTheKeeper)
{
    auto manager = Start(TAMSEL_CLIPBOARD_MANAGER, {"--keep-nothing"});
    ASSERT_TRUE(RunUntil([&] { return manager->output.contains("ready"); }, 5000));
    const std::string bytes = "\x48\xc8\x41\x01\xff\x0d\x0a\x80";
    clipboard->SetAsText(bytes);
    const auto start = std::chrono::steady_clock::now();
    clipboard.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_TRUE(RunUntil([&] { return manager->output.contains("done"); }, 3000));
    EXPECT_EQ(Keepers(), 1);
    ExpectServedEverywhere(bytes);
    manager->process->kill();
    manager->process->waitForFinished();
}

// The other selections through the same reader and owner: byte for byte,
// apart from the clipboard, and not kept after the end.
TEST_F(X11OwnerTest, ThePrimaryAndSecondarySelectionsAreReadAndWrittenApartFromTheClipboard)
{
    const std::string bytes = "\x48\xc8\x41\x01\xff";
    PutWithXclip("clip");
    for (const auto& [selection, name] : {std::pair{Selection::Primary, "primary"}, std::pair{Selection::Secondary, "secondary"}}) {
        SCOPED_TRACE(name);
        QProcess xclip;
        xclip.start("xclip", {"-quiet", "-selection", name, "-i"});
        ASSERT_TRUE(xclip.waitForStarted());
        xclip.write(ToQt(bytes));
        xclip.closeWriteChannel();
        auto selected = std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>(selection));
        EXPECT_TRUE(RunUntil([&] { return selected->GetAsText() == bytes; }, 3000));
        selected->SetAsText("mine");
        EXPECT_EQ(Read("xclip", {"-o", "-selection", name}), "mine");
        EXPECT_TRUE(RunUntil([&] { return xclip.state() == QProcess::NotRunning; }, 3000)) << "xclip kept it";
        selected.reset();
        EXPECT_EQ(Keepers(), 0);
        EXPECT_EQ(Read("xclip", {"-o", "-selection", "clipboard"}), "clip");
    }
}

TEST_F(X11OwnerTest, OneRefreshAsksOnceAndTheNextAsksAfresh)
{
    // The scripted owner answers "reply N" to its N-th request: new content
    // each time, without taking the clipboard again.
    StartOwner(TAMSEL_SCRIPTED_OWNER, {});
    for (int refresh = 0; refresh < 2; ++refresh) {
        const std::string reply = "reply " + std::to_string(2 * refresh + 2); // after its TARGETS
        EXPECT_EQ(clipboard->GetAsText(), reply);
        EXPECT_EQ(clipboard->FormatCount(), 2);
        EXPECT_EQ(clipboard->Formats(1), display.Atom("UTF8_STRING"));
        clipboard->Open();
        EXPECT_EQ(System().TextHead(100), reply) << "the paste shares the transfer";
        clipboard->Close();
        Idle();
    }
}

TEST_F(X11OwnerTest, ThePasteReadsMarkupPicturesAndTextThroughTheReader)
{
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const std::string html = "<b>bold</b> \xc3\xa9";
    const struct {
        const char* target;
        std::string put;
        qsizetype maxHtml;
        std::optional<QString> html;
        bool image;
    } cases[] = {
        {"text/html", html, 100, QString::fromUtf8(html.c_str()), false},
        {"text/html", html, 5, std::nullopt, false}, // larger than the limit: not taken
        {"image/png", FromQt(png), 100, std::nullopt, true},
    };
    auto previous = SetClipboard(std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        PutWithXclip(c.put, c.target);
        Idle();
        const ClipboardForPaste paste = ReadClipboardForPaste(true, c.maxHtml, 100);
        EXPECT_FALSE(paste.empty);
        EXPECT_EQ(paste.html, c.html);
        EXPECT_FALSE(paste.text) << "no text offered";
        EXPECT_EQ(paste.image.size(), c.image ? QSize(6, 4) : QSize(0, 0));
        StopPeers();
    }
    // Text: at most as many characters as asked, from the one transfer.
    PutWithXclip("abc\xc3\xa9" "def");
    Idle();
    const ClipboardForPaste paste = ReadClipboardForPaste(true, 100, 4);
    EXPECT_EQ(paste.text, QString::fromUtf8("abc\xc3\xa9"));
    SetClipboard(std::move(previous));
}

TEST(X11ClipboardWithoutDisplay, CannotBeOpened)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":65000"); // a display no server serves
    TClipboard clipboard(std::make_unique<X11ClipboardSystem>());
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { clipboard.GetAsText(); }, [&] { clipboard.FormatCount(); },
             [&] { clipboard.Formats(0); }, [&] { clipboard.SetAsText("A"); }}) {
        try {
            operation();
            ADD_FAILURE() << "no failure";
        } catch (const ClipboardError& error) {
            EXPECT_STREQ(error.what(), "Cannot open clipboard");
        }
    }
    qputenv("DISPLAY", display);
}

} // namespace
} // namespace tamsel

int main(int argc, char** argv)
{
    // The text kept after the end is served by this executable started afresh.
    tamsel::ServeIfStartedAsClipboardKeeper();
    QGuiApplication app(argc, argv);
    const tamsel::qt::QtHostLoop loop; // the clipboard runs in the toolkit's loop, as in the program
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
