// The large line entry's undo history; see EditHistory.h.

#include "platform/qt/EditHistory.h"

#include <utility>

namespace tamsel::qt {

namespace {

// Past this much removed and inserted text, the oldest undo steps go.
constexpr qsizetype kUndoLimit = qsizetype{32} << 20;

} // namespace

qsizetype EditHistory::Units(const Step& step)
{
    qsizetype units = 0;
    for (const Edit& e : step)
        units += e.removed.size() + e.inserted.size();
    return units;
}

void EditHistory::record(Edit edit)
{
    units_ += edit.removed.size() + edit.inserted.size();
    redo_.clear();
    if (separate_ || undo_.empty()) {
        undo_.emplace_back();
        separate_ = false;
    }
    Step& step = undo_.back();
    Edit* last = step.empty() ? nullptr : &step.back();
    if (last && edit.removed.isEmpty() && edit.pos == last->pos + last->inserted.size()) {
        last->inserted += edit.inserted; // typing on
    } else if (last && edit.inserted.isEmpty() && last->inserted.isEmpty() &&
               edit.pos + edit.removed.size() == last->pos) {
        last->pos = edit.pos; // backspacing on
        last->removed.prepend(edit.removed);
    } else if (last && edit.inserted.isEmpty() && last->inserted.isEmpty() && edit.pos == last->pos) {
        last->removed += edit.removed; // deleting on
    } else {
        step.push_back(std::move(edit));
    }
    trim();
}

void EditHistory::clear()
{
    undo_.clear();
    redo_.clear();
    units_ = 0;
    separate_ = true;
}

EditHistory::Step EditHistory::takeUndo()
{
    Step step = std::move(undo_.back());
    undo_.pop_back();
    units_ -= Units(step);
    return step;
}

void EditHistory::undone(Step step)
{
    redo_.push_back(std::move(step));
    separate_ = true;
}

EditHistory::Step EditHistory::takeRedo()
{
    Step step = std::move(redo_.back());
    redo_.pop_back();
    return step;
}

void EditHistory::redone(Step step)
{
    units_ += Units(step);
    undo_.push_back(std::move(step));
    separate_ = true;
}

void EditHistory::trim()
{
    while (units_ > kUndoLimit && undo_.size() > 1) {
        units_ -= Units(undo_.front());
        undo_.erase(undo_.begin());
    }
}

} // namespace tamsel::qt
