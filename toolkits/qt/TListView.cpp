// The table on Qt: a QTreeWidget of top-level rows only, which the
// accessibility bridge presents as a table with its header's names.

#include "toolkits/qt/QtPeers.h"

#include "framework/TListView.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace tamsel::qt {

namespace {

// Shows rows of text in columns and reports the activated row to the TListView by its index.
// Columns and rows are pushed in from outside, and the tree's items are the only copy kept here. A
// row's index is its position among the top-level items, in the order given to SetRows.
class ListView : public WidgetPeer<ListViewPeer> {
public:
    ListView(TListView& list, QWidget* parent) : WidgetPeer(new QTreeWidget(parent), Qt::StrongFocus)
    {
        QTreeWidget* tree = Tree();
        tree->setRootIsDecorated(false);
        tree->setItemsExpandable(false);
        tree->setUniformRowHeights(true);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setAllColumnsShowFocus(true);
        tree->header()->setStretchLastSection(true);
        // The lambda holds the list by reference, so the list must outlive the tree; the
        // connection ends with the tree.
        QObject::connect(tree, &QTreeWidget::itemActivated, tree, [&list, tree](QTreeWidgetItem* item, int) {
            list.Activated(tree->indexOfTopLevelItem(item));
        });
    }

    void SetColumns(const std::vector<TListColumn>& columns) override
    {
        QStringList captions;
        for (const TListColumn& column : columns)
            captions << ToQString(column.caption);
        // The columns must exist before their widths can be set. The last one stretches to fill
        // the view, whatever its width here.
        Tree()->setColumnCount(static_cast<int>(columns.size()));
        Tree()->setHeaderLabels(captions);
        for (std::size_t i = 0; i < columns.size(); ++i)
            Tree()->setColumnWidth(static_cast<int>(i), columns[i].width);
    }

    void SetRows(const std::vector<std::vector<std::string>>& rows) override
    {
        // Clearing deletes the old items and the selection with them, so Selected() gives -1
        // afterwards. The header stays.
        Tree()->clear();
        QList<QTreeWidgetItem*> items;
        for (const std::vector<std::string>& row : rows) {
            auto* item = new QTreeWidgetItem;
            Fill(*item, row);
            items << item;
        }
        // The tree takes ownership of the items, and adding them in one call makes it a single
        // insertion.
        Tree()->addTopLevelItems(items);
    }

    void SetRow(int index, const std::vector<std::string>& row) override
    {
        // An index out of range gives null and is ignored. The item is changed in place, so a
        // selected row stays selected.
        if (QTreeWidgetItem* item = Tree()->topLevelItem(index))
            Fill(*item, row);
    }

    int Selected() const override
    {
        const QList<QTreeWidgetItem*> selected = Tree()->selectedItems();
        return selected.isEmpty() ? -1 : Tree()->indexOfTopLevelItem(selected.front());
    }

    void SetSelected(int index) override
    {
        // Clearing first makes -1, or another index without a row, mean no selection.
        Tree()->clearSelection();
        if (QTreeWidgetItem* item = Tree()->topLevelItem(index)) {
            item->setSelected(true);
            Tree()->setCurrentItem(item);
        }
    }

private:
    QTreeWidget* Tree() const { return static_cast<QTreeWidget*>(Widget()); }
    static void Fill(QTreeWidgetItem& item, const std::vector<std::string>& row)
    {
        // Only the cells present in the row are written: two values given to a three-column item
        // leave its third text as it was.
        for (std::size_t i = 0; i < row.size(); ++i)
            item.setText(static_cast<int>(i), ToQString(row[i]));
    }
};

} // namespace

std::unique_ptr<ListViewPeer> QtToolkit::MakeListView(TListView& list, FormPeer& parent)
{
    return std::make_unique<ListView>(list, ParentWidget(parent));
}

} // namespace tamsel::qt
