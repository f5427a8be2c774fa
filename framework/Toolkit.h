#pragma once
// What a window toolkit provides to the framework: one peer per window and
// control, and the few services of the application object. Every rule of the
// framework (which form is the main one, the creation step, tab order, the
// default button, modal results, close requests, the layout scale, fonts,
// the presentation of failures) is written once in the neutral classes; a
// platform implements only these interfaces, with its own calls, in one file
// per kind:
//
//   TApplication.cpp  the Toolkit itself and the constructor TApplication(argc, argv)
//   TForm.cpp         FormPeer          TButton.cpp    ButtonPeer
//   TEdit.cpp         EditPeer          TMemo.cpp      MemoPeer
//   TRichEdit.cpp     RichEditPeer      TLabel.cpp     LabelPeer
//   TBevel.cpp        BevelPeer         TextCodec.cpp  DecodeCodePage
//   TComboBox.cpp     ComboBoxPeer      TCheckBox.cpp  CheckBoxPeer
//   TListView.cpp     ListViewPeer      TSaveDialog.cpp AskSaveFileName
//
// Sizes and positions here are pixels of the screen; the neutral classes
// have already scaled the layout. Text is the system's 8-bit text (TControl.h).

#include "clipboard/ClipboardSystem.h"
#include "framework/TControl.h"
#include "framework/TForm.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

class TBevel;
class TButton;
class TCheckBox;
class TComboBox;
class TListView;
struct TListColumn;
class TEdit;
class TLabel;
class TLines;
class TMemo;
class TRichEdit;
enum class TBevelShape;
enum class TBevelStyle;

struct TPoint {
    int x = 0;
    int y = 0;
};

struct TSize {
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

struct TRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A face's measures at some size: its line height and the width of a sample
// of letters, in pixels (fractional where the toolkit knows them so).
struct TTextMetrics {
    double height = 0;
    double sampleWidth = 0;
};

// The toolkit's side of one control. The peer's window is a child of its
// form's client area from the start.
//
// What a platform must provide is pure. The few defaults below are the kind's
// own facts, the same on every platform, where there is nothing to do: a
// control other than a label asks for no size of its own, and labels and
// bevels take no focus.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;

    virtual void SetBounds(const TRect& pixels) = 0;
    // The size the content asks for; only a label's caption asks for one
    // (LabelPeer), other kinds none.
    virtual TSize NaturalSize() const { return {}; }
    virtual void SetFont(const TFont& font) = 0;
    virtual void SetName(std::string_view name) = 0;

    // False for kinds that never take the focus (labels, bevels).
    virtual bool CanFocus() const { return true; }
    // A tab stop is reached with Tab; any control that can take the focus
    // still takes it from a click.
    virtual void SetTabStop(bool tabStop) = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
};

// The toolkit's side of a form: a top-level window whose client area holds
// the controls. It reports the user's requests to its TForm: the close box
// (TForm::CloseRequested) and an Enter that no focused control took
// (TForm::EnterPressed).
class FormPeer {
public:
    virtual ~FormPeer() = default;

    virtual void SetCaption(std::string_view caption) = 0;
    virtual std::string Caption() const = 0;
    virtual void SetBorderStyle(TBorderStyle style) = 0;
    virtual void SetClientSize(TSize pixels) = 0;
    virtual void SetColor(TColor color) = 0;
    // The font of the controls that have none of their own.
    virtual void SetFont(const TFont& font) = 0;

    // The frame's top-left corner on the screen.
    virtual void Move(TPoint origin) = 0;
    virtual TPoint Origin() const = 0;
    // The size with the frame; before the first showing, the toolkit's best
    // estimate of it.
    virtual TSize FrameSize() const = 0;
    // The screen the window is on, in pixels.
    virtual TRect Screen() const = 0;

    // Shows, raises and activates the window.
    virtual void Show() = 0;
    // Shown minimised or maximised from the next Show on (and at once when
    // already shown).
    virtual void SetWindowState(TWindowState state) = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;

    // Modal state: while on, every other window of the program takes no
    // input; when it ends, the window that was active before is again.
    // Set before showing the window.
    virtual void SetModal(bool modal) = 0;
    // Handles events until EndModalLoop.
    virtual void RunModalLoop() = 0;
    virtual void EndModalLoop() = 0;

    // The control that has the focus within this form, or had it last while
    // the form was active; null for none.
    virtual ControlPeer* FocusedControl() const = 0;
    // The keyboard order of the tab stops, first to last.
    virtual void SetTabOrder(const std::vector<ControlPeer*>& stops) = 0;
    // Ctrl and `letter` (A to Z) anywhere in the window runs `action`
    // (TForm::AddCtrlShortcut).
    virtual void AddCtrlShortcut(char letter, std::function<void()> action) = 0;
};

// A push button; it calls TButton::Pressed when the user presses it (a click,
// or Space or Enter while it has the focus).
class ButtonPeer : public ControlPeer {
public:
    virtual void SetCaption(std::string_view caption) = 0;
    virtual std::string Caption() const = 0;
    // Drawn as the form's default button.
    virtual void SetDefault(bool isDefault) = 0;
};

class EditPeer : public ControlPeer {
public:
    virtual std::string Text() const = 0;
    virtual void SetText(std::string_view text) = 0;
};

// Multi-line text. The lines follow TLines' rules (TMemo.h); the whole text
// joins them with CR LF.
class MemoPeer : public ControlPeer {
public:
    virtual TLines& Lines() = 0;
    virtual std::string Text() const = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void SetScrollBars(TScrollStyle scrollBars) = 0;
    virtual void SetWordWrap(bool wordWrap) = 0;
    virtual void SetWantReturns(bool wantReturns) = 0;
    // What a read-only memo offers for its lines (TMemo::SetLineMenuItem and
    // SetLineHint); its view shows them.
    virtual void SetLineMenuItem(std::function<std::string(int)> caption, std::function<void(int)> onClick) = 0;
    virtual void SetLineHint(std::function<std::string(int)> hint) = 0;
    // An item for the whole memo, after the line's (TMemo::SetMenuItem).
    virtual void SetMenuItem(std::string caption, std::function<void()> onClick) = 0;
};

class RichEditPeer : public ControlPeer {
public:
    virtual TLines& Lines() = 0;
    virtual std::string Text() const = 0;
    // See TRichEdit::PasteFromClipboard.
    virtual void Paste() = 0;
    // See TRichEdit::PasteAhead: nothing to begin on by default.
    virtual ArrivalWatch BeginPasteAhead() { return {}; }
    virtual void EndPasteAhead() {}
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void SetPlainText(bool plainText) = 0;
    virtual void SetWordWrap(bool wordWrap) = 0;
    virtual void SetScrollBars(TScrollStyle scrollBars) = 0;
};

class LabelPeer : public ControlPeer {
public:
    // Never focused, on every platform: nothing to do.
    bool CanFocus() const override { return false; }
    void SetTabStop(bool) override {}
    void SetFocus() override {}
    bool Focused() const override { return false; }

    // The caption's size, for AutoSize.
    TSize NaturalSize() const override = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    virtual std::string Caption() const = 0;
    // The control the label names (TLabel::SetFocusControl), or null:
    // screen readers give that control the caption as its name.
    virtual void SetFocusControl(ControlPeer* control) = 0;
};

class BevelPeer : public ControlPeer {
public:
    // Never focused, on every platform: nothing to do.
    bool CanFocus() const override { return false; }
    void SetTabStop(bool) override {}
    void SetFocus() override {}
    bool Focused() const override { return false; }

    virtual void SetShape(TBevelShape shape, TBevelStyle style) = 0;
};

// A drop-down list of items to choose one from; it calls TComboBox::Changed
// when the user chooses another.
class ComboBoxPeer : public ControlPeer {
public:
    virtual void SetItems(const std::vector<std::string>& items) = 0;
    virtual void SetItemIndex(int index) = 0;
    virtual int ItemIndex() const = 0;
};

// A check box; it calls TCheckBox::Toggled when the user turns it on or off.
class CheckBoxPeer : public ControlPeer {
public:
    virtual void SetCaption(std::string_view caption) = 0;
    virtual std::string Caption() const = 0;
    virtual void SetChecked(bool checked) = 0;
    virtual bool Checked() const = 0;
};

// A read-only table with a header, one row selected at a time, read by
// screen readers as a table; it calls TListView::Activated(row) on a double
// click or Enter. Column widths are pixels here.
class ListViewPeer : public ControlPeer {
public:
    virtual void SetColumns(const std::vector<TListColumn>& columns) = 0;
    virtual void SetRows(const std::vector<std::vector<std::string>>& rows) = 0;
    virtual void SetRow(int index, const std::vector<std::string>& row) = 0;
    virtual int Selected() const = 0;
    virtual void SetSelected(int index) = 0;
};

// The platform: made by TApplication(argc, argv), which every platform
// defines in its TApplication.cpp, and owned by the application object.
class Toolkit {
public:
    virtual ~Toolkit() = default;

    // The running executable's full path, and what separates folders in it.
    virtual std::string ExecutablePath() const = 0;
    virtual std::string_view PathSeparators() const = 0;
    // Every character after the first of `text` in lower case.
    virtual std::string LowerCase(std::string_view text) const = 0;
    // The program's version resource ("" without one).
    virtual std::string Version() const = 0;

    // The show request the program was started with (its main window opens
    // so); normal where the system makes none.
    virtual TWindowState StartupWindowState() const = 0;
    // Handles events until Quit.
    virtual void RunLoop() = 0;
    virtual void Quit() = 0;
    // The failure box: `text` with the stop icon and an OK button, captioned
    // `caption`, owned by the application's own window and modal to the
    // whole program; afterwards the window that was active is again.
    virtual void ShowErrorBox(std::string_view caption, std::string_view text) = 0;
    // The pointer shows that the program is busy while on.
    virtual void SetBusy(bool busy) = 0;

    // The window that opens the clipboard.
    virtual WindowHandle ClipboardOwner() const = 0;

    // Fonts: whether a face is installed (with Cyrillic letters, if asked),
    // what it measures at `points` on this screen, and the screen's density.
    virtual bool HasFace(std::string_view face, bool cyrillic) const = 0;
    virtual TTextMetrics Measure(const TFont& font, double points) const = 0;
    virtual double ScreenDpi() const = 0;

    virtual std::unique_ptr<FormPeer> MakeForm(TForm& form) = 0;
    virtual std::unique_ptr<ButtonPeer> MakeButton(TButton& button, FormPeer& parent) = 0;
    virtual std::unique_ptr<EditPeer> MakeEdit(TEdit& edit, FormPeer& parent) = 0;
    virtual std::unique_ptr<MemoPeer> MakeMemo(TMemo& memo, FormPeer& parent) = 0;
    virtual std::unique_ptr<RichEditPeer> MakeRichEdit(TRichEdit& edit, FormPeer& parent) = 0;
    virtual std::unique_ptr<LabelPeer> MakeLabel(TLabel& label, FormPeer& parent) = 0;
    virtual std::unique_ptr<BevelPeer> MakeBevel(TBevel& bevel, FormPeer& parent) = 0;
    virtual std::unique_ptr<ComboBoxPeer> MakeComboBox(TComboBox& box, FormPeer& parent) = 0;
    virtual std::unique_ptr<CheckBoxPeer> MakeCheckBox(TCheckBox& box, FormPeer& parent) = 0;
    virtual std::unique_ptr<ListViewPeer> MakeListView(TListView& list, FormPeer& parent) = 0;

    // The system's dialog asking where to save a file, modal to `owner`:
    // the path chosen (UTF-8), or nothing when cancelled.
    virtual std::optional<std::string> AskSaveFileName(FormPeer& owner, std::string_view title,
                                                       std::string_view suggestedName) = 0;

    // Runs `action` on the thread of the event loop, soon, from any thread
    // (also while a modal loop runs); dropped when the loop has ended.
    virtual void Post(std::function<void()> action) = 0;
};

} // namespace tamsel
