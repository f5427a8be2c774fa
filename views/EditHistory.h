#pragma once
// The undo and redo history of a line entry.
//
// Grouped as line entries group it: typing on from where the last insertion
// ended, backspacing on, and deleting on each extend the last step, so one
// undo takes back a typed run or a run of Backspace; replacing a selection,
// a paste, a move of the caret and each undo or redo start a new step; an
// edit drops what could be redone. Beyond 32 MiB of removed and inserted
// text the oldest steps go, so that editing megabytes does not keep every
// version of them.

#include <cstddef>
#include <string>
#include <vector>

namespace tamsel::views {

class EditHistory {
public:
    // One replacement of text[pos, pos + removed.size()) by `inserted`, with
    // the caret and anchor before it.
    struct Edit {
        std::size_t pos;
        std::string removed;
        std::string inserted;
        std::size_t cursorBefore;
        std::size_t anchorBefore;
    };
    // What one undo takes back, in the order it was done.
    using Step = std::vector<Edit>;

    // An edit about to be made: joins the last step or starts one.
    void Record(Edit edit);
    // The next edit starts a step of its own.
    void Separate() { separate_ = true; }
    void Clear();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The step to take back; the caller reverts it, then hands it to Undone().
    Step TakeUndo();
    void Undone(Step step);
    // The step to make again; the caller applies it, then hands it to Redone().
    Step TakeRedo();
    void Redone(Step step);

private:
    static std::size_t Bytes(const Step& step);
    void Trim();

    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::size_t bytes_ = 0; // kept by undo_
    bool separate_ = true;
};

} // namespace tamsel::views
