#pragma once
// A read-only, word-wrapped text view for texts of tens of megabytes (the
// byte listing of a 16 MiB clipboard is one line of some 57 million
// characters): the EDIT control lays out and keeps a whole paragraph, this
// one measures each byte once and paints only the rows in view.
//
// The text is kept as the bytes given (the ANSI code page, one byte per
// character); a line ends at "\n", and a "\r" just before it is part of the
// line break. Rows break after spaces, inside a word only where the word
// alone is wider than the view. The user can select with the mouse, select
// all (Ctrl+A) and copy (Ctrl+C, Ctrl+Insert): the clipboard gets exactly
// the selected bytes as CF_TEXT.

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tamsel::win32 {

class LargeTextView {
public:
    // A child window of `parent`; the object lives as long as the window.
    static HWND Create(HWND parent, int id, bool scrollBar);
    // The view of a window made by Create, or null.
    static LargeTextView* Of(HWND hwnd);

    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    void Clear() { SetText({}); }
    // `line` and a line break (carriage return, line feed) after the text.
    void AppendLine(std::string line);

    void SelectAll();
    std::string SelectedText() const;
    void Copy() const;

    std::size_t RowCount() const { return rowStarts_.size(); }
    std::size_t TopRow() const { return top_; }

private:
    explicit LargeTextView(HWND hwnd) : hwnd_(hwnd) {}
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    void MeasureFont();
    void Wrap();
    void WrapLine(std::size_t begin, std::size_t end, int width);
    int WrapWidth() const;
    int VisibleRows() const;
    void UpdateScrollBar();
    void ScrollTo(long long row);
    std::size_t RowTextEnd(std::size_t row) const;
    std::size_t OffsetAt(int x, int y) const;
    void Paint(HDC dc, const RECT& dirty);
    std::size_t SelectionBegin() const { return anchor_ < cursor_ ? anchor_ : cursor_; }
    std::size_t SelectionEnd() const { return anchor_ < cursor_ ? cursor_ : anchor_; }

    HWND hwnd_;
    HFONT font_ = nullptr; // not owned
    std::string text_;
    std::vector<std::size_t> rowStarts_{0};
    std::array<int, 256> advances_{};
    int lineHeight_ = 1;
    int wrappedWidth_ = -1;
    std::size_t top_ = 0;
    std::size_t anchor_ = 0;
    std::size_t cursor_ = 0;
    bool selecting_ = false;
    int wheelRest_ = 0;
};

} // namespace tamsel::win32
