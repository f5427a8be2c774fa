#pragma once
// The clipboard inspector, a second window of the program reached from the
// main window (Ctrl+I): which selection it shows (the clipboard, and the
// primary and secondary selections where the system has them), who holds
// it, a table of its formats by number, name and size with the text formats
// marked, and, while Watch is on, a log of every change the system tells of.

#include "clipboard/ClipboardSystem.h"
#include "clipboard/TClipboard.h"
#include "framework/TButton.h"
#include "framework/TCheckBox.h"
#include "framework/TComboBox.h"
#include "framework/TForm.h"
#include "framework/TLabel.h"
#include "framework/TListView.h"
#include "framework/TMemo.h"
#include "framework/TSelectionWatch.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tamsel {

class TInspectorForm : public TForm {
public:
    TLabel* Label1;
    TComboBox* SelectionCombo;
    TButton* RefreshBtn;
    TLabel* Label2;
    TMemo* OwnerMemo;
    TLabel* Label3;
    TListView* FormatsList;
    TButton* ReadSizeBtn;
    TCheckBox* WatchCheck;
    TCheckBox* RefreshViewsCheck;
    TLabel* Label4;
    TMemo* LogMemo;

    void SelectionComboChange(TObject* Sender);
    void RefreshBtnClick(TObject* Sender);
    void ReadSizeBtnClick(TObject* Sender);
    void WatchCheckClick(TObject* Sender);
    void FormClose(TObject* Sender);

    TInspectorForm();
    ~TInspectorForm() override;

    // The selections the list offers, in its order.
    const std::vector<Selection>& Selections() const { return selections_; }
    Selection Shown() const;
    // The object the shown selection is read through.
    TClipboard& Inspected();

    // Reads the owner and the formats of the shown selection again.
    void RefreshInspector();
    // Reads the size of the table's row `row`, also of a format whose owner
    // renders it only when asked.
    void ReadSize(int row);
    const std::vector<FormatId>& Formats() const { return formats_; }

    // The change log: at most kLogLines lines, the oldest going first.
    static constexpr std::size_t kLogLines = 1000;
    const std::deque<std::string>& LogLines() const { return log_; }
    std::size_t DroppedLines() const { return dropped_; }
    bool Watching() const { return watch_ != nullptr; }

private:
    void ChangesCame(std::uint64_t changes);
    void ShowLog();

    std::vector<Selection> selections_;
    std::unique_ptr<TClipboard> primary_;
    std::unique_ptr<TClipboard> secondary_;
    std::vector<FormatId> formats_;
    std::unique_ptr<TSelectionWatch> watch_;
    std::deque<std::string> log_;
    std::size_t dropped_ = 0;
};

// One line of the owner's description, or what the system cannot tell.
std::vector<std::string> OwnerLines(const std::optional<OwnerDescription>& owner);
// "xclip (pid 1234)", "window 0x1e00004", "no owner", "owner not told".
std::string OwnerSummary(const std::optional<OwnerDescription>& owner);
// "HH:MM:SS.mmm" of `when`, local time.
std::string LogTime(std::chrono::system_clock::time_point when);

// The one inspector, made on first use and the application's; shown and
// raised, reading the clipboard afresh.
void ShowInspector();
TInspectorForm* Inspector();

} // namespace tamsel
