#pragma once
// A single-line entry of our own that stays responsive with megabytes of
// text (a pasted list of a million byte codes). The system's EDIT lays out
// the whole line on every change and click, which for 3.6 MB takes minutes.
// This one keeps its text in the line entry's model (views/LineEdit.h) and
// draws only the characters in view. Otherwise it behaves as a single-line
// EDIT: the system caret, selection, mouse, the model's keys, clipboard keys,
// undo, the EDIT's context menu, input methods' results, the EDIT's text and
// selection messages, and to screen readers editable text named after its
// label.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tamsel::views {
class LineEdit;
}

namespace tamsel::win32 {

class LargeLineEdit {
public:
    // A child window of `parent` with the control identifier `id`.
    static HWND Create(HWND parent, int id);
    // The entry behind a window made by Create, or null.
    static LargeLineEdit* Of(HWND hwnd);

    const std::string& Text() const;
    void SetText(std::string_view text);
    // What a screen reader gives as the entry's name: its label's caption.
    void SetAccessibleName(std::string_view name) { accessibleName_ = name; }
    const std::string& AccessibleName() const { return accessibleName_; }
    views::LineEdit& Model() { return *model_; }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    explicit LargeLineEdit(HWND hwnd);
    ~LargeLineEdit();
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    void SetFont(HFONT font);
    RECT LineRect() const;
    std::int64_t ViewWidth() const;
    int XOnScreen(std::size_t pos) const;
    std::size_t PositionAtX(int x) const;
    void Paint();
    void Changed(bool textChanged);
    void PlaceCaret();
    bool KeyDown(WPARAM key);
    void Copy();
    void Cut();
    void Paste();
    void ContextMenu(LPARAM where);
    void ImeResult();
    LRESULT Accessible(WPARAM wParam, LPARAM lParam);

    HWND hwnd_;
    views::LineEdit* model_;
    HFONT font_ = nullptr; // not owned
    HDC measureDc_ = nullptr;
    int lineHeight_ = 13;
    std::int64_t scroll_ = 0; // pixels of text scrolled off to the left
    bool caret_ = false;
    std::string accessibleName_;
};

} // namespace tamsel::win32
