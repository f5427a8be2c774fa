// The X11 clipboard against real peers (xclip, xsel, and owners of our own)
// on an X server of its own.

#include "platform/Exception.h"
#include "platform/TClipboard.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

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

// The range is inclusive at both ends: Bytes(1, 255) gives 255 bytes, every value but NUL, which
// the tests treat apart because text ends there.
std::string Bytes(int from, int to)
{
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop to 255
    // would not end.
    for (int b = from; b <= to; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

QByteArray ToQt(const std::string& bytes)
{
    // The length is passed explicitly so that bytes after a NUL survive: "A\0B"s goes to the peer
    // as three bytes.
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

    // Interns the name, creating the atom if the server lacks it (the 0 argument). A failed
    // request gives a null reply and so XCB_NONE; the reply is malloc'ed by xcb and must be freed
    // here.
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

    // Killing the peers is not enough to empty the clipboard, since this process may be the owner
    // itself after a test that copies.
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
template <typename Done>
bool RunUntil(Done done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // handling an event, and one that comes true in the last round still counts.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs `change` and waits until the toolkit has seen the clipboard change
// hands: only then is its idea of the server time recent enough for it to
// take the clipboard over. (In the program a click or key press refreshes it.)
template <typename Change>
bool ChangeOwner(Change change)
{
    bool changed = false;
    // Connected before `change` runs, so that the signal cannot be missed. The flag only ever goes
    // to true, and changes of the other selection modes leave it alone.
    QMetaObject::Connection seen = QObject::connect(
        QGuiApplication::clipboard(), &QClipboard::changed,
        [&](QClipboard::Mode mode) { changed = changed || mode == QClipboard::Clipboard; });
    change();
    const bool ok = RunUntil([&] { return changed; }, 5000);
    // The slot holds references to locals of this call, so it must be gone before the function
    // returns.
    QObject::disconnect(seen);
    return ok;
}

// Each test starts with no clipboard owner, no peers and a new TClipboard. `display` looks at the
// server over its own connection, past the toolkit, so that ownership can be checked independently
// of the code under test.
class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StopPeers();
        clipboard = std::make_unique<TClipboard>(MakePlatformClipboardSystem());
    }

    void TearDown() override { StopPeers(); }

    // Ends every peer and leaves the clipboard without an owner.
    void StopPeers()
    {
        // With nothing to change no signal would come, and ChangeOwner would wait its full five
        // seconds in every such SetUp and TearDown.
        if (display.Owner() == XCB_NONE && peers.empty())
            return;
        // The peers are ended inside the watched change and waited for, so none of them can still
        // take the clipboard once ClearOwner has run.
        const bool seen = ChangeOwner([&] {
            for (auto& peer : peers) {
                peer->kill();
                peer->waitForFinished();
            }
            display.ClearOwner();
        });
        // A missing signal is tolerated as long as the server confirms that nobody owns the
        // clipboard.
        EXPECT_TRUE(seen || display.Owner() == XCB_NONE);
        peers.clear();
    }

    // Makes `program` the clipboard's owner and keeps it running for the
    // test. It must stay in the foreground.
    void StartOwner(const QString& program, const QStringList& args, const std::string& input = {})
    {
        auto& peer = peers.emplace_back(std::make_unique<QProcess>());
        peer->setStandardErrorFile(QProcess::nullDevice()); // xclip -quiet still chatters
        peer->start(program, args);
        ASSERT_TRUE(peer->waitForStarted()) << program.toStdString();
        if (!input.empty())
            peer->write(ToQt(input));
        // xclip takes the clipboard once it has read its input to the end, so closing the channel
        // is the step that triggers the change. Large input is still being written then, and the
        // event loop inside ChangeOwner sends the rest before the channel closes.
        ASSERT_TRUE(ChangeOwner([&] { peer->closeWriteChannel(); })) << program.toStdString();
        ASSERT_NE(display.Owner(), XCB_NONE) << program.toStdString();
    }

    void PutWithXclip(const std::string& bytes, const char* target = "UTF8_STRING")
    {
        // With -quiet xclip stays in the foreground instead of forking, so the QProcess is the
        // real owner and killing it ends the ownership.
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
        // Collects what arrived after the last signal handled, so the tail of the output is not
        // lost.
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

    // Splits xclip's list at the newlines and turns each name into its atom:
    // "TARGETS\nUTF8_STRING\n" gives two. Atoms are the same for all clients of a server, so the
    // result compares with ListedFormats directly, order included.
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
            // For a last line without a newline, `end` is the size, so `start` moves past it and
            // the loop stops.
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
    // Text ends at the first NUL, so three bytes put as "A\0B"s read as "A". STRING bytes come
    // through as they are, with 0xe9 not converted to UTF-8, and an owner that offers just an
    // image gives empty text, not an error.
    const struct {
        const char* target;
        std::string put;
        std::string text;
    } cases[] = {
        {"UTF8_STRING", Bytes(1, 255), Bytes(1, 255)},
        {"UTF8_STRING", "\x48\x01\xff\xe9\x41", "\x48\x01\xff\xe9\x41"},
        {"UTF8_STRING", "A\0B"s, "A"},
        {"STRING", "\xe9t\xe9\r\n", "\xe9t\xe9\r\n"},
        {"image/png", "\x89PNG", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        PutWithXclip(c.put, c.target);
        // A fresh system each time, whose first call is the format count.
        clipboard = std::make_unique<TClipboard>(MakePlatformClipboardSystem());
        EXPECT_EQ(ListedFormats(), TargetsByXclip());
        EXPECT_EQ(clipboard->GetAsText(), c.text);
        StopPeers();
    }
}

TEST_F(X11ClipboardTest, PeersReadTheWrittenBytesUnchanged)
{
    // A lone 0xff or 0xe9 is not valid UTF-8, so a detour through QString would replace it; these
    // cases show that the bytes skip such a conversion.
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
    // The last text written is still on the clipboard, so this compares the format lists while
    // this process is the owner.
    EXPECT_EQ(ListedFormats(), TargetsByXclip());
}

TEST_F(X11ClipboardTest, ReadsWhatThisProcessCopied)
{
    // Copies through the toolkit, not through SetAsText, so the reader also has to cope with
    // content it did not write itself.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("H\xc3\xa9!"));
    EXPECT_EQ(clipboard->GetAsText(), "H\xc3\xa9!");
    EXPECT_EQ(ListedFormats(), TargetsByXclip());
}

TEST_F(X11ClipboardTest, NoOwnerGivesNoTextAndNoFormats)
{
    // SetUp has left the clipboard without an owner. Index 0 is already past the end here and
    // gives 0 instead of an error.
    EXPECT_EQ(clipboard->GetAsText(), "");
    EXPECT_EQ(clipboard->FormatCount(), 0);
    EXPECT_EQ(clipboard->Formats(0), 0u);
}

TEST_F(X11ClipboardTest, SixteenMebibytesBothWays)
{
    std::string big;
    big.reserve(16u << 20);
    const std::string pattern = Bytes(1, 255);
    // The pattern is 255 bytes long and so drifts against power-of-two chunks, which makes a lost
    // or swapped chunk visible. 65793 copies make 16777215 bytes, one short of 16 MiB; the loop
    // adds one more and resize cuts the excess.
    while (big.size() < (16u << 20))
        big += pattern;
    big.resize(16u << 20);

    PutWithXclip(big);
    // Compared inside EXPECT_TRUE so that a failure does not print both 16 MiB strings.
    EXPECT_TRUE(clipboard->GetAsText() == big);
    StopPeers();

    // Reversed, the second transfer differs from the first, so data left over from the first
    // cannot pass.
    std::reverse(big.begin(), big.end());
    clipboard->SetAsText(big);
    EXPECT_TRUE(Read("xclip", {"-o", "-selection", "clipboard"}) == big);
}

TEST_F(X11ClipboardTest, OwnerThatDoesNotAnswerFailsInTwoSecondsAndItsLateAnswerIsDropped)
{
    // The first request is answered after the reader gave up, the second
    // one (the next read's) after that late answer went out.
    StartOwner(TAMSEL_SCRIPTED_OWNER, {"--delays", "2600,900"});

    const auto start = std::chrono::steady_clock::now();
    try {
        clipboard->GetAsText();
        ADD_FAILURE() << "no failure";
    } catch (const ClipboardError& error) {
        EXPECT_STREQ(error.what(), "Cannot open clipboard");
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound leaves some slack under two seconds. The upper one is the owner's first
    // delay, so the failure has to come from the reader's own limit.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::milliseconds(2600));
    // The failed read must have undone its opening, or the count would stay above zero.
    EXPECT_EQ(clipboard->OpenCount(), 0);

    EXPECT_EQ(clipboard->GetAsText(), "reply 3");
    EXPECT_EQ(clipboard->FormatCount(), 2);
}

TEST(X11ClipboardWithoutDisplay, CannotBeOpened)
{
    const QByteArray display = qgetenv("DISPLAY");
    // Set before the system is made and put back at the end, because later connections, the
    // fixture's Display among them, find their server through this variable.
    qputenv("DISPLAY", ":65000"); // a display no server serves
    TClipboard clipboard(MakePlatformClipboardSystem());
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
    // The clipboard and the event loop need the application object, so it is built before the
    // first test and outlives the last.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
