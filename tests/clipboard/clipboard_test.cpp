// TClipboard on the in-memory clipboard.

#include "clipboard/Exception.h"
#include "tests/support/MemoryClipboardSystem.h"
#include "clipboard/TClipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace tamsel {

namespace {

using Content = std::vector<std::pair<FormatId, std::string>>;

// Each test gets a fresh TClipboard over an in-memory system. The tests act through the one and
// change or inspect the other directly, which is how they play another program.
class ClipboardTest : public ::testing::Test {
protected:
    ClipboardTest()
    {
        auto system = std::make_unique<MemoryClipboardSystem>();
        // The plain pointer must be taken before the move, which leaves the local unique_ptr null.
        memory = system.get();
        clipboard = std::make_unique<TClipboard>(std::move(system), 7);
    }

    // The operation must fail with `message` and leave the clipboard closed.
    void ExpectFailure(const std::function<void()>& operation, const std::string& message)
    {
        // Only ClipboardError is caught, so any other exception leaves the helper and fails the
        // test.
        try {
            operation();
            ADD_FAILURE() << "no failure";
        } catch (const ClipboardError& error) {
            EXPECT_EQ(error.what(), message);
        }
        // Both layers are checked: the system must be closed, and the nesting count must be back
        // at zero, or a later Open would count as a nested one and never reach the system.
        EXPECT_FALSE(memory->IsOpen());
        EXPECT_EQ(clipboard->OpenCount(), 0);
    }

    // Not owned: it points into the system that the TClipboard holds, so it is valid only while
    // that object lives.
    MemoryClipboardSystem* memory;
    std::unique_ptr<TClipboard> clipboard;
};

TEST_F(ClipboardTest, OnlyTheOutermostOpenOpensAndOnlyTheLastCloseCloses)
{
    // This differs from the 7 given to the constructor, so the opener seen below proves that the
    // new owner is used.
    clipboard->SetOwner(42);
    clipboard->Open();
    clipboard->Open();
    EXPECT_EQ(memory->Opener(), 42u);
    memory->Replace({{kTextFormat, "Hi\0"s}});
    EXPECT_EQ(clipboard->GetAsText(), "Hi");
    clipboard->SetAsText("A");
    EXPECT_EQ(clipboard->Formats(0), kTextFormat);
    // The read, the write and the format query above ran inside the outer open, and none of them
    // may close it.
    EXPECT_TRUE(memory->IsOpen());
    clipboard->Close();
    EXPECT_TRUE(memory->IsOpen());
    clipboard->Close();
    EXPECT_FALSE(memory->IsOpen());
    clipboard->Close(); // one close too many does nothing
    EXPECT_EQ(clipboard->OpenCount(), 0);
    // Two Opens, three operations and three Closes come down to one real open and one real close.
    EXPECT_EQ(memory->CallCounts().open, 1);
    EXPECT_EQ(memory->CallCounts().close, 1);
}

TEST_F(ClipboardTest, EachOperationOpensAndClosesOnItsOwn)
{
    memory->Replace({{kTextFormat, "x\0"s}});
    clipboard->GetAsText();
    clipboard->Formats(0);
    clipboard->SetAsText("y");
    // With no outer open, the three calls above each make their own pair.
    EXPECT_EQ(memory->CallCounts().open, 3);
    EXPECT_EQ(memory->CallCounts().close, 3);
    EXPECT_FALSE(memory->IsOpen());

    EXPECT_EQ(clipboard->FormatCount(), 1);
    EXPECT_EQ(memory->CallCounts().open, 3) << "the format count does not open";
}

TEST_F(ClipboardTest, TheFormatListIsOneEnumerationInOneOpen)
{
    // Format 13 is stored with empty data and must still be listed, as the list depends on the ids
    // and not on the contents.
    const struct {
        const char* what;
        Content content;
        std::vector<FormatId> formats;
    } cases[] = {
        {"no format", {}, {}},
        {"text only", {{kTextFormat, "x\0"s}}, {kTextFormat}},
        {"in the order stored", {{13, ""}, {kTextFormat, "x\0"s}, {49161, "y"}}, {13, kTextFormat, 49161}},
    };
    for (const auto& c : cases) {
        memory->Replace(c.content);
        // The counter runs on across the cases, so each one is measured against its value just
        // before the call.
        const int opens = memory->CallCounts().open;
        EXPECT_EQ(clipboard->FormatList(), c.formats) << c.what;
        EXPECT_EQ(memory->CallCounts().open, opens + 1) << c.what;
        EXPECT_FALSE(memory->IsOpen()) << c.what;
    }
    memory->HoldOpen();
    ExpectFailure([&] { clipboard->FormatList(); }, "Cannot open clipboard");
}

TEST_F(ClipboardTest, HeldClipboardCannotBeOpenedAndKeepsItsContent)
{
    // A second format besides the text shows that a failed write leaves the whole content alone,
    // not just the text.
    const Content before = {{kTextFormat, "old\0"s}, {2, "picture"}};
    memory->Replace(before);
    memory->HoldOpen();
    ExpectFailure([&] { clipboard->Open(); }, "Cannot open clipboard");
    ExpectFailure([&] { clipboard->GetAsText(); }, "Cannot open clipboard");
    ExpectFailure([&] { clipboard->Formats(0); }, "Cannot open clipboard");
    ExpectFailure([&] { clipboard->SetAsText("new"); }, "Cannot open clipboard");
    EXPECT_EQ(memory->Content(), before);
    // The count still works while the clipboard is held, because it needs no open.
    EXPECT_EQ(clipboard->FormatCount(), 2);

    // Once released, the same object reads normally, so the failures above left nothing behind in
    // it.
    memory->Release();
    EXPECT_EQ(clipboard->GetAsText(), "old");
}

TEST_F(ClipboardTest, UnresponsiveHolderFailsEveryOperationAndClosesAfterIt)
{
    memory->Replace({{kTextFormat, "old\0"s}});
    memory->Unresponsive(true);
    ExpectFailure([&] { clipboard->GetAsText(); }, "Cannot open clipboard");
    // Here even the count fails, unlike with a clipboard that is merely held open.
    ExpectFailure([&] { clipboard->FormatCount(); }, "Cannot open clipboard");
    ExpectFailure([&] { clipboard->Formats(1); }, "Cannot open clipboard");
    ExpectFailure([&] { clipboard->SetAsText("new"); }, "Cannot open clipboard");
    // The totals are compared with each other and not with fixed numbers: what matters is that
    // every counted open has its close.
    EXPECT_EQ(memory->CallCounts().open, memory->CallCounts().close);
}

TEST_F(ClipboardTest, FailedAllocationFailsBeforeEmptyingAndKeepsTheContent)
{
    const Content before = {{2, "picture"}, {kTextFormat, "old\0"s}};
    memory->Replace(before);
    // The memory has to be obtained before the clipboard is emptied. In the other order, a failed
    // allocation would already have destroyed the old content.
    memory->FailAlloc(true);
    ExpectFailure([&] { clipboard->SetAsText("new"); }, "Not enough memory for the clipboard text");
    ExpectFailure([&] { clipboard->SetAsUnicodeText(u"new"); }, "Not enough memory for the clipboard text");
    EXPECT_EQ(memory->Content(), before);
    EXPECT_EQ(memory->CallCounts().empty, 0);
}

TEST_F(ClipboardTest, ReadTextStopsAtTheFirstZeroAndIsEmptyWithoutText)
{
    // The s suffix keeps zeros inside a literal, so "A\0B\0"s is four bytes, of which only A is
    // read. The entry without a zero checks that reading also stops at the end of the stored data.
    const struct {
        Content content;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{{2, "picture"}}, ""},
        {{{2, "picture"}, {kTextFormat, "Hi!\r\n\0"s}}, "Hi!\r\n"},
        {{{kTextFormat, "A\0B\0"s}}, "A"},
        {{{kTextFormat, "\0"s}}, ""},
        {{{kTextFormat, "no terminator"}}, "no terminator"},
        {{{kTextFormat, "\xff\x80\x01\0"s}}, "\xff\x80\x01"},
    };
    for (const auto& c : cases) {
        memory->Replace(c.content);
        EXPECT_EQ(clipboard->GetAsText(), c.text);
    }
}

TEST_F(ClipboardTest, WriteStoresTheBytesAndOneZeroInPlaceOfEverything)
{
    // What is stored and what is read back differ when the bytes contain a zero: "A\0B"s is stored
    // whole with one more zero, four bytes in all, but reads back as A.
    const struct {
        std::string bytes;
        std::string read;
    } cases[] = {
        {"", ""},
        {"\0"s, ""},
        {"Hi!", "Hi!"},
        {"\r\n", "\r\n"},
        {"A\0B"s, "A"},
        {"\xff\xe9\x01\x1f", "\xff\xe9\x01\x1f"},
    };
    for (const auto& c : cases) {
        // Three formats are put there first, so the single one left afterwards shows that the
        // write emptied them all.
        memory->Replace({{2, "picture"}, {kTextFormat, "old\0"s}, {16, "locale"}});
        clipboard->SetAsText(c.bytes);
        EXPECT_EQ(memory->Content(), (Content{{kTextFormat, c.bytes + '\0'}}));
        EXPECT_EQ(clipboard->GetAsText(), c.read);
    }
}

TEST_F(ClipboardTest, UnicodeWriteStoresLittleEndianUnitsAndOneZeroCharacterInPlaceOfEverything)
{
    // Each 16-bit unit is stored low byte first, so U+041F becomes 1F 04. U+1F600 needs the two
    // units D83D and DE00, stored as 3D D8 00 DE. The terminator is a whole unit, two zero bytes.
    const struct {
        std::u16string text;
        std::string stored;
    } cases[] = {
        {u"", "\0\0"s},
        {u"Hi\r\n", "H\0i\0\r\0\n\0\0\0"s},
        {u"\u041F\u0440", "\x1F\x04\x40\x04\0\0"s}, // Cyrillic, beyond any 8-bit code page's reach
        {u"\U0001F600", "\x3D\xD8\x00\xDE\0\0"s},   // a surrogate pair
    };
    for (const auto& c : cases) {
        memory->Replace({{2, "picture"}, {kTextFormat, "old\0"s}});
        clipboard->SetAsUnicodeText(c.text);
        EXPECT_EQ(memory->Content(), (Content{{kUnicodeTextFormat, c.stored}}));
    }
}

TEST_F(ClipboardTest, WritesWithinOneOpenEmptyOnlyOnce)
{
    memory->Replace({{2, "picture"}});
    {
        // The guard holds the clipboard open until the end of this block, so both writes share one
        // open.
        ClipboardOpen open(*clipboard);
        clipboard->SetAsText("first");
        // Putting the picture back between the writes makes a second emptying visible, since it
        // would remove the picture again.
        memory->Replace({{2, "picture"}, {kTextFormat, "first\0"s}});
        clipboard->SetAsText("second");
    }
    EXPECT_EQ(memory->CallCounts().empty, 1);
    // The second text takes the place of the first, and the picture beside it stays.
    EXPECT_EQ(memory->Content(), (Content{{2, "picture"}, {kTextFormat, "second\0"s}}));

    // The block has ended, so this write opens anew and empties again, which removes the picture.
    clipboard->SetAsText("third");
    EXPECT_EQ(memory->CallCounts().empty, 2);
    EXPECT_EQ(memory->Content(), (Content{{kTextFormat, "third\0"s}}));
}

TEST_F(ClipboardTest, FormatsFollowTheEnumerationAndRepeatPastTheEnd)
{
    memory->Replace({{1, ""}, {13, ""}, {16, ""}});
    ASSERT_EQ(clipboard->FormatCount(), 3);
    // The end of the enumeration gives 0 and the next step starts over, so three formats repeat
    // with a period of four: index 3 gives 0, index 4 gives 1 again, and index 8, being 2 * 4,
    // gives 1 too.
    const FormatId expected[] = {1, 13, 16, 0, 1, 13, 16, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(clipboard->Formats(i), expected[i]) << "index " << i;

    // With nothing stored the period is one, so each index gives 0.
    memory->Replace({});
    EXPECT_EQ(clipboard->FormatCount(), 0);
    EXPECT_EQ(clipboard->Formats(0), 0u);
    EXPECT_EQ(clipboard->Formats(3), 0u);
}

TEST_F(ClipboardTest, FormatsRemovedAfterTheCountGiveZeroAndThenRepeat)
{
    memory->Replace({{1, ""}, {13, ""}, {16, ""}, {7, ""}});
    // The count is taken before the content changes, so the loop below asks for four formats when
    // only two are left.
    const int count = clipboard->FormatCount();
    memory->Replace({{49161, ""}, {13, ""}}); // another program's copy in between
    std::vector<FormatId> listed;
    for (int i = 0; i < count; ++i)
        listed.push_back(clipboard->Formats(i));
    // Two formats repeat with a period of three, so index 2 gives the 0 at the end and index 3 the
    // first format again.
    EXPECT_EQ(listed, (std::vector<FormatId>{49161, 13, 0, 49161}));
}

TEST(ProcessClipboard, IsMadeOnFirstUseByTheRegisteredFactoryAndCanBeReplaced)
{
    // The clipboard and its factory are shared by the whole process, so the test first clears
    // whatever is set.
    SetClipboard(nullptr);
    SetClipboardFactory({});
    // Nothing registered: a clipboard that cannot be opened.
    EXPECT_THROW(Clipboard()->GetAsText(), ClipboardError);
    // The object made by the call above would otherwise be kept, and the factory registered next
    // would not be asked.
    SetClipboard(nullptr);

    int made = 0;
    MemoryClipboardSystem* system = nullptr;
    // The lambda refers to locals of this test, so it must be unregistered before they go out of
    // scope, as the last line does.
    SetClipboardFactory([&] {
        ++made;
        auto memory = std::make_unique<MemoryClipboardSystem>();
        system = memory.get();
        return std::make_unique<TClipboard>(std::move(memory), WindowHandle{42});
    });
    // Registering alone makes nothing; the first call to Clipboard does.
    EXPECT_EQ(made, 0);
    TClipboard* first = Clipboard();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Clipboard(), first);
    EXPECT_EQ(made, 1);
    first->SetAsText("x");
    EXPECT_EQ(system->Opener(), WindowHandle{42}) << "opened by the application's window";

    auto replacement = std::make_unique<TClipboard>(std::make_unique<MemoryClipboardSystem>());
    TClipboard* expected = replacement.get();
    // Ownership of the old object passes to the caller, so first stays valid as long as previous
    // lives.
    std::unique_ptr<TClipboard> previous = SetClipboard(std::move(replacement));
    EXPECT_EQ(previous.get(), first);
    EXPECT_EQ(Clipboard(), expected);
    SetClipboard(nullptr);
    SetClipboardFactory({});
}

// A selection's object ends when its factory is replaced (the application
// replaces it with none as it ends, while what the object's system waits
// with still exists), and the next factory makes the next one.
TEST(ProcessClipboard, SelectionsEndWithTheirFactoryAndTheNextOneMakesThemAfresh)
{
    // Counts its living instances in a variable of the test, so destruction can be seen from
    // outside.
    struct Counted : MemoryClipboardSystem {
        explicit Counted(int& alive) : alive_(alive) { ++alive_; }
        ~Counted() override { --alive_; }
        int& alive_;
    };
    int alive = 0;
    // Each call makes a separate object whichever selection is asked for, so the count equals the
    // number of selections in existence.
    const auto factory = [&](Selection) { return std::make_unique<TClipboard>(std::make_unique<Counted>(alive)); };
    SetSelectionFactory(factory);
    TClipboard* primary = SelectionClipboard(Selection::Primary);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(SelectionClipboard(Selection::Primary), primary);
    ASSERT_NE(SelectionClipboard(Selection::Secondary), nullptr);
    // Two and not three: the repeated request for the primary selection gave back the existing
    // object.
    EXPECT_EQ(alive, 2);
    SetSelectionFactory({});
    EXPECT_EQ(alive, 0) << "the selections outlived their factory";
    // Without a factory a selection is null, whereas Clipboard gives an object whose operations
    // throw.
    EXPECT_EQ(SelectionClipboard(Selection::Primary), nullptr);
    SetSelectionFactory(factory);
    EXPECT_NE(SelectionClipboard(Selection::Primary), nullptr);
    // Only the selection asked for is made again; the secondary one waits for its own request.
    EXPECT_EQ(alive, 1);
    // The objects must end here, while the counter that their destructors write to still exists.
    SetSelectionFactory({});
}

} // namespace
} // namespace tamsel
