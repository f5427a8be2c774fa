#pragma once
// The read-only view of our own on Win32: a window class that adapts the
// views' core (views/TextViewCore.h), which holds the text, rows, caret,
// selection, key table and clicks. The window turns messages into the
// core's calls, paints the rows the core gives with GDI, keeps the scroll
// bar at the core's first row, puts the system caret where the core says
// (screen readers and magnifiers follow it), hides the selection while it
// has no focus, as the EDIT control does, and offers the EDIT control's
// context menu for a read-only text (Copy, Select All). A copy goes through
// the program's clipboard (CopyToClipboard). To screen readers (MSAA) it is
// a read-only text named after its label, whose value is its text up to the
// same cap as on Linux. The EDIT control, which the
// view stands in for, lays out and keeps a whole paragraph: the listing of a
// 16 MiB clipboard would freeze it for minutes.
//
// The text is the ANSI code page's bytes, one character each.

#include "views/TextViewCore.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace tamsel::win32 {

class TextViewWindow : private views::TextViewHost {
public:
    // A child window of `parent`; the object lives as long as the window.
    static HWND Create(HWND parent, int id, bool scrollBar);
    // The view of a window made by Create, or null.
    static TextViewWindow* Of(HWND hwnd);

    views::TextViewCore& Core() { return core_; }
    const views::TextViewCore& Core() const { return core_; }

    // What screen readers call it (the caption of the label that names it).
    void SetAccessibleName(std::string_view name) { accessibleName_ = name; }
    const std::string& AccessibleName() const { return accessibleName_; }

    // The program's item for a line in the context menu, and its tooltip of
    // a line (a tooltip control, made when there is one to show).
    void SetLineHooks(views::LineHooks hooks);

private:
    explicit TextViewWindow(HWND hwnd);
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    // views::TextViewHost
    void Repaint() override;
    void ScrollChanged() override;
    void SelectionChanged(std::size_t oldCaret, std::size_t oldAnchor) override;
    void TextInserted(std::size_t from) override;
    void Copy(std::string text) override;

    void MeasureFont();
    void SyncArea();
    void Paint(HDC dc, const RECT& dirty);
    void PlaceCaret();
    void ShowMenu(POINT screen, int line);
    void TrackHint(views::Point at);

    HWND hwnd_;
    std::string accessibleName_;
    HFONT font_ = nullptr; // not owned
    views::TextViewCore core_;
    views::ClickCounter clicks_;
    bool selecting_ = false;
    bool caretMade_ = false;
    bool caretShown_ = false;
    int wheelRest_ = 0;
    bool hasHint_ = false;
    HWND tip_ = nullptr;     // the tooltip control, once made
    int tipLine_ = -1;       // the line whose tooltip it shows
    std::string tipText_;    // kept while the control shows it
};

} // namespace tamsel::win32
