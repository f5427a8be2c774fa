#include "forms/Inspector.h"

#include "clipboard/Exception.h"
#include "clipboard/SystemClipboard.h"
#include "forms/FormatBytes.h"
#include "forms/Layout.h"
#include "forms/tamsel.h"
#include "framework/TApplication.h"
#include "framework/Toolkit.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

namespace tamsel {

namespace {

const FormLayout kWindow{
    "Tamsel: the clipboard inspector", TBorderStyle::ToolWindow, TPosition::ScreenCenter, 0, 0, 520, 440,
    TColor::BtnFace, {"MS Sans Serif", 8, TFontCharset::Default},
};

using Row = ControlLayout<TInspectorForm>;

// In declaration order.
const Row kControls[] = {
    {.field = &TInspectorForm::Label1, .name = "Label1", .left = 8, .top = 12, .width = 70, .height = 13,
     .caption = "..::Selection::..", .focusControl = "SelectionCombo"},
    {.field = &TInspectorForm::SelectionCombo, .name = "SelectionCombo", .left = 84, .top = 8, .width = 160,
     .height = 21, .tabOrder = 0},
    {.field = &TInspectorForm::RefreshBtn, .name = "RefreshBtn", .left = 252, .top = 8, .width = 100,
     .height = 21, .tabOrder = 1, .caption = "..::&Refresh::..", .onClick = &TInspectorForm::RefreshBtnClick},
    {.field = &TInspectorForm::Label2, .name = "Label2", .left = 8, .top = 36, .width = 60, .height = 13,
     .caption = "..::Owner::..", .focusControl = "OwnerMemo"},
    {.field = &TInspectorForm::OwnerMemo, .name = "OwnerMemo", .left = 8, .top = 52, .width = 504, .height = 62,
     .tabOrder = 2, .readOnly = true, .scrollBars = TScrollStyle::Vertical},
    {.field = &TInspectorForm::Label3, .name = "Label3", .left = 8, .top = 120, .width = 70, .height = 13,
     .caption = "..::Formats::..", .focusControl = "FormatsList"},
    {.field = &TInspectorForm::FormatsList, .name = "FormatsList", .left = 8, .top = 136, .width = 504,
     .height = 148, .tabOrder = 3},
    {.field = &TInspectorForm::ReadSizeBtn, .name = "ReadSizeBtn", .left = 392, .top = 289, .width = 120,
     .height = 20, .tabOrder = 6, .caption = "..::Read Si&ze::..", .onClick = &TInspectorForm::ReadSizeBtnClick},
    {.field = &TInspectorForm::WatchCheck, .name = "WatchCheck", .left = 8, .top = 291, .width = 130,
     .height = 17, .tabOrder = 4, .caption = "&Watch the selection", .onClick = &TInspectorForm::WatchCheckClick},
    {.field = &TInspectorForm::RefreshViewsCheck, .name = "RefreshViewsCheck", .left = 146, .top = 291,
     .width = 230, .height = 17, .tabOrder = 5, .caption = "Refresh the &views on change"},
    {.field = &TInspectorForm::Label4, .name = "Label4", .left = 8, .top = 316, .width = 90, .height = 13,
     .caption = "..::Change Log::..", .focusControl = "LogMemo"},
    {.field = &TInspectorForm::LogMemo, .name = "LogMemo", .left = 8, .top = 332, .width = 504, .height = 100,
     .tabOrder = 7, .readOnly = true, .scrollBars = TScrollStyle::Vertical},
};

const char* SelectionName(Selection selection)
{
    switch (selection) {
    case Selection::Clipboard:
        return "Clipboard";
    case Selection::Primary:
        return "Primary selection";
    case Selection::Secondary:
        return "Secondary selection";
    }
    return "";
}

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string Bytes(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

std::string TextMark(const TextRule& rule)
{
    switch (rule.unit) {
    case 1:
        return "8-bit text";
    case 2:
        return "UTF-16 text";
    default:
        return "";
    }
}

// The size of `format` as a refresh reads it: within the clipboard's limits,
// or why not.
std::string SizeText(TClipboard& clipboard, FormatId format)
{
    try {
        std::size_t size = 0;
        if (!clipboard.GetDataHead(format, 0, size))
            return "gone";
        return Bytes(size);
    } catch (const ClipboardError& error) {
        return std::string("not read: ") + error.what();
    }
}

// Whether reading a format may make its owner render it first (delayed
// rendering). Windows does not tell which of an owner's formats it renders
// only when asked: any of them may be, while a window owns the clipboard.
// The other systems' owners send what they hold whenever asked.
bool MayRenderOnRequest(const std::optional<OwnerDescription>& owner)
{
#ifdef _WIN32
    return owner && owner->owned && owner->window != 0;
#else
    (void)owner;
    return false;
#endif
}

// How often, and how far apart, a change's read is tried.
constexpr int kReadAttempts = 3;
constexpr std::chrono::milliseconds kReadAttemptPause{5};

TInspectorForm* theInspector = nullptr;

} // namespace

std::vector<std::string> OwnerLines(const std::optional<OwnerDescription>& owner)
{
    if (!owner)
        return {"The system does not tell who holds it."};
    if (!owner->owned)
        return {"No program holds it."};
    if (owner->Unnamed())
        return {"A program holds it; the system does not tell which."};
    std::vector<std::string> lines;
    lines.push_back("Window " + Hex(owner->window) + (owner->fromLeader ? ", described by its client leader" : ""));
    if (!owner->windowClass.empty())
        lines.push_back("Class: " + owner->windowClass);
    if (!owner->title.empty())
        lines.push_back("Title: " + owner->title);
    if (owner->pid)
        // No name: the process has ended (xclip serves from a child it
        // forks after it connects) or is not on this machine.
        lines.push_back("Process " + std::to_string(*owner->pid) +
                        (owner->process.empty() ? ", no longer running here" : ": " + owner->process));
    else
        lines.push_back("Process: not told");
    return lines;
}

std::string OwnerSummary(const std::optional<OwnerDescription>& owner)
{
    if (!owner)
        return "owner not told";
    if (!owner->owned)
        return "no owner";
    if (owner->Unnamed())
        return "owner not told";
    if (owner->pid)
        return owner->process.empty() ? "pid " + std::to_string(*owner->pid)
                                      : owner->process + " (pid " + std::to_string(*owner->pid) + ")";
    return "window " + Hex(owner->window);
}

std::string LogTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return text;
}

TInspectorForm::TInspectorForm()
{
    ApplyLayout<TInspectorForm>(*this, kWindow, kControls);
    FormatsList->SetColumns({{"Number", 64}, {"Name", 230}, {"Size", 110}, {"Text", 80}});
    // The other selections through objects of their own, where the system
    // has them.
    // The other selections through objects of the window's own, where the
    // desktop has them: the process's ones outlive the application.
    selections_.push_back(Selection::Clipboard);
    for (const Selection s : {Selection::Primary, Selection::Secondary})
        if (std::unique_ptr<ClipboardSystem> system = MakeSystemClipboard(s)) {
            (s == Selection::Primary ? primary_ : secondary_) =
                std::make_unique<TClipboard>(std::move(system), Application->GetToolkit().ClipboardOwner());
            selections_.push_back(s);
        }
    std::vector<std::string> names;
    for (const Selection s : selections_)
        names.push_back(SelectionName(s));
    SelectionCombo->SetItems(names);
    SelectionCombo->OnChange = [this](TObject* sender) { SelectionComboChange(sender); };
    FormatsList->OnActivate = [this](int row) {
        // The clipboard's formats open the byte window; others show their size.
        if (Shown() == Selection::Clipboard && row < static_cast<int>(formats_.size()))
            ShowFormatBytes(formats_[static_cast<std::size_t>(row)]);
        else
            ReadSize(row);
    };
    SetCloseOnEscape(true);
    OnClose = [this](TObject* sender) { FormClose(sender); };
}

TInspectorForm::~TInspectorForm()
{
    watch_.reset();
    if (theInspector == this)
        theInspector = nullptr;
}

Selection TInspectorForm::Shown() const
{
    const int index = SelectionCombo->ItemIndex();
    return index >= 0 && index < static_cast<int>(selections_.size()) ? selections_[static_cast<std::size_t>(index)]
                                                                        : Selection::Clipboard;
}

TClipboard& TInspectorForm::Inspected()
{
    switch (Shown()) {
    case Selection::Primary:
        return *primary_;
    case Selection::Secondary:
        return *secondary_;
    case Selection::Clipboard:
        break;
    }
    return *Clipboard();
}

void TInspectorForm::RefreshInspector()
{
    TBusyCursor busy;
    TClipboard& clipboard = Inspected();
    // The owner, the list and the sizes from one open, as one program left them.
    const ClipboardOpen open(clipboard);
    const std::optional<OwnerDescription> owner = clipboard.Owner();
    OwnerMemo->Lines().Clear();
    OwnerMemo->Lines().AddLines(OwnerLines(owner));
    formats_ = clipboard.FormatList();
    const bool rendersOnRequest = MayRenderOnRequest(owner);
    std::vector<TListView::Row> rows;
    for (const FormatId format : formats_) {
        // Reading a format its owner renders on request would render it.
        const std::string size = rendersOnRequest ? "on request" : SizeText(clipboard, format);
        rows.push_back({std::to_string(format), clipboard.FormatName(format), size,
                        TextMark(clipboard.TextFormatRule(format))});
    }
    FormatsList->SetRows(std::move(rows));
}

void TInspectorForm::ReadSize(int row)
{
    if (row < 0 || row >= static_cast<int>(formats_.size()))
        return;
    TBusyCursor busy;
    TClipboard& clipboard = Inspected();
    TListView::Row cells = FormatsList->Rows()[static_cast<std::size_t>(row)];
    cells.resize(4);
    cells[2] = SizeText(clipboard, formats_[static_cast<std::size_t>(row)]);
    FormatsList->SetRow(row, std::move(cells));
}

void TInspectorForm::SelectionComboChange(TObject*)
{
    if (watch_) {
        watch_.reset();
        WatchCheckClick(WatchCheck);
    }
    RefreshInspector();
}

void TInspectorForm::RefreshBtnClick(TObject*)
{
    RefreshInspector();
}

void TInspectorForm::ReadSizeBtnClick(TObject*)
{
    ReadSize(FormatsList->Selected());
}

void TInspectorForm::WatchCheckClick(TObject*)
{
    watch_.reset();
    if (!WatchCheck->Checked())
        return;
    auto watch = std::make_unique<TSelectionWatch>(Shown(), [this](std::uint64_t changes) { ChangesCame(changes); });
    if (!watch->Watching()) {
        WatchCheck->SetChecked(false);
        throw Exception(std::string("The system does not tell of changes of the ") + SelectionName(Shown()));
    }
    watch_ = std::move(watch);
}

void TInspectorForm::FormClose(TObject*)
{
    // Nothing is watched for a window that is not there.
    watch_.reset();
    WatchCheck->SetChecked(false);
}

void TInspectorForm::ChangesCame(std::uint64_t changes)
{
    const auto when = std::chrono::system_clock::now();
    TClipboard& clipboard = Inspected();
    // A change in the background shows no failure box: what could not be
    // read goes into its line. The text first, nearest the change.
    std::string text = "no text";
    std::string owner;
    std::string formats;
    // Changes coming faster than they are handed over (a program re-taking
    // the selection in a loop) are counted, not read: a read waits for the
    // owner to settle, and the window would stop answering meanwhile. The
    // first change handed over on its own is read again.
    if (changes > 1) {
        text = "changing too fast to read";
    } else {
        // Right after a change other programs open the clipboard too (the
        // owner again, other viewers, a bridge to another windowing system),
        // and Windows lets one program at a time have it: a read that finds
        // it held is tried again a few times, a moment apart.
        for (int attempt = 1;; ++attempt) {
            try {
                // One open for the whole read: one chance to find it held.
                const ClipboardOpen open(clipboard);
                text = "no text";
                std::size_t size = 0;
                if (std::optional<std::string> head = clipboard.GetDataHead(kTextFormat, 4096, size)) {
                    const std::size_t zero = head->find('\0');
                    text = "text " + Bytes(zero != std::string::npos ? zero : size);
                }
                owner = OwnerSummary(clipboard.Owner());
                RefreshInspector();
                formats = std::to_string(formats_.size()) + (formats_.size() == 1 ? " format" : " formats");
                break;
            } catch (const ClipboardError& error) {
                if (attempt < kReadAttempts) {
                    std::this_thread::sleep_for(kReadAttemptPause);
                    continue;
                }
                text = std::string("not read: ") + error.what();
                break;
            }
        }
    }
    std::string line = LogTime(when) + "  ";
    for (const std::string& part : {owner, formats, text})
        if (!part.empty())
            line += (line.back() == ' ' ? "" : ", ") + part;
    if (changes > 1)
        line += " (" + std::to_string(changes) + " changes)";
    log_.push_back(std::move(line));
    while (log_.size() > kLogLines) {
        log_.pop_front();
        ++dropped_;
    }
    ShowLog();
    if (RefreshViewsCheck->Checked() && Shown() == Selection::Clipboard && MainForm != nullptr)
        RefreshClpBrdView();
}

void TInspectorForm::ShowLog()
{
    Label4->SetCaption(dropped_ == 0 ? "..::Change Log::.."
                                     : "..::Change Log (" + std::to_string(dropped_) + " older lines dropped)::..");
    std::vector<std::string> lines(log_.begin(), log_.end());
    LogMemo->Lines().Clear();
    LogMemo->Lines().AddLines(lines);
}

void ShowInspector()
{
    if (theInspector == nullptr)
        Application->CreateForm(theInspector);
    theInspector->Show();
    theInspector->RefreshInspector();
}

TInspectorForm* Inspector()
{
    return theInspector;
}

} // namespace tamsel
