#pragma once
// A read-only table: a header of named columns and rows of text, one row
// chosen at a time. Screen readers read it as a table (the toolkit's own
// list view in report mode), its column names as the headers.

#include "framework/TControl.h"

#include <functional>
#include <string>
#include <vector>

namespace tamsel {

struct TListColumn {
    std::string caption;
    int width = 0; // layout units
};

class TListView : public TControl {
public:
    using Row = std::vector<std::string>;

    explicit TListView(TForm* owner);

    void SetColumns(const std::vector<TListColumn>& columns);
    const std::vector<TListColumn>& Columns() const { return columns_; }

    // The program's own text (TControl.h), a cell a column. Replacing the
    // rows keeps the chosen row's index where there still is one.
    void SetRows(std::vector<Row> rows);
    void SetRow(int index, Row row);
    const std::vector<Row>& Rows() const { return rows_; }

    // -1: none.
    int Selected() const;
    void SetSelected(int index);

    // Runs when the user activates a row (a double click, or Enter on it),
    // under the application's default error presentation.
    std::function<void(int row)> OnActivate;
    // From the toolkit.
    void Activated(int row);

private:
    std::vector<TListColumn> columns_;
    std::vector<Row> rows_;
};

} // namespace tamsel
