// Tables: the rows live here and in the toolkit's control.

#include "framework/TListView.h"

#include "framework/TApplication.h"
#include "framework/TForm.h"
#include "framework/Toolkit.h"

namespace tamsel {

namespace {
ListViewPeer& PeerOf(const TListView& list)
{
    // The unchecked downcast holds because the constructor installs the peer that MakeListView
    // returns, which is a ListViewPeer.
    return static_cast<ListViewPeer&>(list.Peer());
}
} // namespace

TListView::TListView(TForm* owner) : TControl(owner)
{
    SetPeer(Application->GetToolkit().MakeListView(*this, owner->Peer()));
}

void TListView::SetColumns(const std::vector<TListColumn>& columns)
{
    // The unscaled widths are kept, so Columns() answers in layout units; only the copy handed to
    // the peer is in pixels.
    columns_ = columns;
    std::vector<TListColumn> scaled = columns;
    for (TListColumn& column : scaled)
        column.width = Owner()->ScaleToScreen(column.width);
    PeerOf(*this).SetColumns(scaled);
}

void TListView::SetRows(std::vector<Row> rows)
{
    // Read before the rows are replaced, since the peer holds the selection. With row 4 chosen and
    // three new rows, 4 < 3 fails and nothing is reselected.
    const int selected = Selected();
    rows_ = std::move(rows);
    PeerOf(*this).SetRows(rows_);
    if (selected >= 0 && selected < static_cast<int>(rows_.size()))
        PeerOf(*this).SetSelected(selected);
}

void TListView::SetRow(int index, Row row)
{
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    rows_[static_cast<std::size_t>(index)] = std::move(row);
    // Passes the stored row, because `row` has been moved from by now.
    PeerOf(*this).SetRow(index, rows_[static_cast<std::size_t>(index)]);
}

int TListView::Selected() const
{
    return PeerOf(*this).Selected();
}

void TListView::SetSelected(int index)
{
    // An index outside the rows becomes -1, none: with three rows, 3 clears the selection.
    PeerOf(*this).SetSelected(index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1);
}

void TListView::Activated(int row)
{
    Application->Protect([this, row] {
        if (OnActivate && row >= 0 && row < static_cast<int>(rows_.size()))
            OnActivate(row);
    });
}

} // namespace tamsel
