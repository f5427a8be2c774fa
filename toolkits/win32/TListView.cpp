// TListView on Win32: a common-controls ListView in report mode, with a
// header, whole rows selected, one at a time. The system's accessible
// object for it is a list whose items carry their columns, as screen readers
// read tables of Windows programs. LVN_ITEMACTIVATE (a double click, Enter)
// activates a row.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TListView.h"

#include <commctrl.h>

namespace tamsel::win32 {

namespace {

// Carries a TListView's columns, rows and selection to the control by messages, and carries
// activation back through Notify to list_. Column and row positions in the vectors are the
// control's own indexes, so SetRows, SetRow, Selected and SetSelected all speak of the same row by
// the same number.
class Win32ListViewPeer : public WindowedPeer<ListViewPeer> {
public:
    Win32ListViewPeer(TListView& list, Win32FormPeer& form)
        : WindowedPeer(form, MakeChild(form, WC_LISTVIEWW,
                                       LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_BORDER)),
          list_(list)
    {
        // These extended styles can't be passed at creation; they need the window to exist.
        ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    }

    // The control doesn't draw its window text, so the label's caption can serve as its name.
    void NameFromLabel(std::string_view caption) override { SetUiWindowText(hwnd_, caption); }

    void SetColumns(const std::vector<TListColumn>& columns) override
    {
        // The remaining columns shift down after each deletion, so index 0 is deleted until the
        // call fails on an empty header.
        while (ListView_DeleteColumn(hwnd_, 0)) {
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::wstring caption = WideFromUtf8(columns[i].caption);
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            column.pszText = caption.data();
            column.cx = columns[i].width;
            column.iSubItem = static_cast<int>(i);
            SendMessageW(hwnd_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
    }

    void SetRows(const std::vector<std::vector<std::string>>& rows) override
    {
        // Without this, the control could repaint for each row inserted; it must be turned on
        // again below.
        SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
        ListView_DeleteAllItems(hwnd_);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(r);
            // An empty row still gets an item, so later rows keep their indexes: of three rows
            // with the second empty, the third is still item 2.
            std::wstring first = rows[r].empty() ? std::wstring() : WideFromUtf8(rows[r][0]);
            item.pszText = first.data();
            SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            Fill(static_cast<int>(r), rows[r]);
        }
        SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    // Cells beyond the end of a shorter row keep their old text: two cells given to three columns
    // leave the third as it was.
    void SetRow(int index, const std::vector<std::string>& row) override { Fill(index, row); }

    // Gives -1 when no row is selected.
    int Selected() const override { return ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED); }

    void SetSelected(int index) override
    {
        // Item -1 means every item, so a negative index just clears the selection.
        ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (index >= 0) {
            ListView_SetItemState(hwnd_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(hwnd_, index, FALSE);
        }
    }

    bool Notify(const NMHDR& header, LRESULT& result) override
    {
        if (header.code != LVN_ITEMACTIVATE)
            return false;
        const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
        // An activation that names no item falls back to the selected row, which may itself be -1.
        list_.Activated(activate.iItem >= 0 ? activate.iItem : Selected());
        result = 0;
        return true;
    }

private:
    void Fill(int index, const std::vector<std::string>& row)
    {
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::wstring text = WideFromUtf8(row[c]);
            LVITEMW item{};
            item.iSubItem = static_cast<int>(c);
            item.pszText = text.data();
            // The row travels in wParam and the column in iSubItem; the item's mask isn't needed.
            SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        }
    }

    TListView& list_;
};

} // namespace

std::unique_ptr<ListViewPeer> Win32PeerMaker::MakeListView(TListView& list, FormPeer& parent)
{
    Win32FormPeer& form = static_cast<Win32FormPeer&>(parent);
    return std::make_unique<Win32ListViewPeer>(list, form);
}

} // namespace tamsel::win32
