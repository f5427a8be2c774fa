// A line entry's undo history; see EditHistory.h.

#include "views/EditHistory.h"

#include <utility>

namespace tamsel::views {

namespace {

// Past this much removed and inserted text, the oldest undo steps go.
constexpr std::size_t kUndoLimit = std::size_t{32} << 20;

} // namespace

std::size_t EditHistory::Bytes(const Step& step)
{
    std::size_t bytes = 0;
    for (const Edit& e : step)
        bytes += e.removed.size() + e.inserted.size();
    return bytes;
}

void EditHistory::Record(Edit edit)
{
    // Counted before the edit is merged or moved from. Each branch below keeps all of its text, so
    // the sum holds for every one.
    bytes_ += edit.removed.size() + edit.inserted.size();
    redo_.clear();
    if (separate_ || undo_.empty()) {
        undo_.emplace_back();
        separate_ = false;
    }
    Step& step = undo_.back();
    Edit* last = step.empty() ? nullptr : &step.back();
    // An insertion of "ab" at 3 is joined by one at 5. The merged edit keeps the first caret and
    // anchor, which an undo restores.
    if (last && edit.removed.empty() && edit.pos == last->pos + last->inserted.size()) {
        last->inserted += edit.inserted; // typing on
    } else if (last && edit.inserted.empty() && last->inserted.empty() &&
               edit.pos + edit.removed.size() == last->pos) {
        last->pos = edit.pos; // backspacing on
        last->removed.insert(0, edit.removed);
    } else if (last && edit.inserted.empty() && last->inserted.empty() && edit.pos == last->pos) {
        last->removed += edit.removed; // deleting on
    } else {
        // An edit that cannot be merged still shares the step unless Separate() came between, so
        // one undo takes back both.
        step.push_back(std::move(edit));
    }
    Trim();
}

void EditHistory::Clear()
{
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
    separate_ = true;
}

EditHistory::Step EditHistory::TakeUndo()
{
    // Needs CanUndo(), as back() of an empty vector is undefined. The step's bytes leave the count
    // here and return in Redone().
    Step step = std::move(undo_.back());
    undo_.pop_back();
    bytes_ -= Bytes(step);
    return step;
}

void EditHistory::Undone(Step step)
{
    redo_.push_back(std::move(step));
    separate_ = true;
}

EditHistory::Step EditHistory::TakeRedo()
{
    Step step = std::move(redo_.back());
    redo_.pop_back();
    return step;
}

void EditHistory::Redone(Step step)
{
    bytes_ += Bytes(step);
    undo_.push_back(std::move(step));
    separate_ = true;
}

void EditHistory::Trim()
{
    // The newest step stays even when it alone is over the limit, so the last edit can be undone.
    while (bytes_ > kUndoLimit && undo_.size() > 1) {
        bytes_ -= Bytes(undo_.front());
        undo_.erase(undo_.begin());
    }
}

} // namespace tamsel::views
