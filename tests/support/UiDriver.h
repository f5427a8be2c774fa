#pragma once
// Drives the program's windows in tests as a user would, on whatever
// platform the tests are built for: clicks, typing and keys go through the
// toolkit's own input path, and what only a real window shows (geometry, the
// active window, message boxes) is read back from the toolkit. The tests of
// the forms use this and the neutral API only; each platform implements it
// in tests/support/<platform>/UiDriver.cpp.

#include "framework/TApplication.h"
#include "framework/TCheckBox.h"
#include "framework/TComboBox.h"
#include "framework/TListView.h"
#include "framework/Toolkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel::testing {

enum class Key { Tab, Return, Space, Escape };

// Handles the events that are queued, a few rounds.
void Pump();
// Handles events for `ms` milliseconds.
void Wait(int ms);
// Handles events until `done` or `ms` milliseconds have passed; whether done.
bool WaitFor(const std::function<bool()>& done, int ms);
// Runs `action` from the event loop, once (also inside a modal loop).
void Later(std::function<void()> action);

// A left click in the middle of the control.
void Click(const TControl& control);
// Types `text` (UTF-8) into the control, which takes the focus first.
void Type(const TControl& control, std::string_view text);
// The user chooses item `index` of a drop-down list from the keyboard
// (the list takes the focus first).
void Choose(const TComboBox& box, int index);
// The user turns the check box on or off with Space (it takes the focus
// first).
void Toggle(const TCheckBox& box);
// The user double-clicks row `row` of a table.
void ActivateRow(const TListView& list, int row);
// The next save dialog the program shows is answered, once it is up, with
// `path` (nothing: cancelled). Whether one was answered since.
void AnswerSaveDialog(std::optional<std::string> path);
bool SaveDialogAnswered();
// A key pressed and released where the keyboard focus is.
void Press(Key key);
// The user closes the window with its close box.
void CloseBox(const TForm& form);

// In the form's client area, in pixels.
TRect Bounds(const TControl& control);
TSize ClientSize(const TForm& form);
// The user cannot resize the window.
bool FixedSize(const TForm& form);
// On the screen, frame included.
TRect FrameRect(const TForm& form);
TRect ScreenRect();
bool IsActive(const TForm& form);
// The control's caption fits its box, in the control's font.
bool CaptionFits(const TControl& control);
// The pointer shows that the program is busy.
bool PointerBusy();
// Labels, which draw no background, may touch other controls.
bool IsLabel(const TControl& control);

// What a shown message box looked like.
struct ShownBox {
    std::string caption;
    std::string text;
    bool stopIcon = false;
    bool okOnly = false;      // one button, OK
    bool programModal = false; // the program's other windows take no input meanwhile
};

// Dismisses every message box with OK as soon as it is shown, after running
// `onShown` (which sees the program as it is while the box is up).
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<void()> onShown = {});
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    const std::vector<ShownBox>& Boxes() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A fresh application object for each test.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    int argc_ = 1;
    char name_[16] = "tamsel_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<TApplication> app_;
};

} // namespace tamsel::testing
