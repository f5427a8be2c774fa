#pragma once
// The undo and redo history of the large line entry.
//
// Reproduces the toolkit's line edit's grouping: typing on from where the
// last insertion ended, backspacing on, and deleting on each extend the last
// step, so one undo takes back a typed run or a run of Backspace; replacing
// a selection, a paste, a move of the caret and each undo or redo start a new
// step; an edit drops what could be redone. Beyond 32 Mi UTF-16 units of
// removed and inserted text the oldest steps go, so that editing megabytes
// does not keep every version of them. Held to that by large_line_edit_test
// (the undo cases of KeysEditLikeTheToolkitsLineEdit, HoldsAMillionCodes).

#include <QString>

#include <vector>

namespace tamsel::qt {

class EditHistory {
public:
    // One replacement of text[pos, pos + removed.size()) by `inserted`, with
    // the caret and anchor before it.
    struct Edit {
        qsizetype pos;
        QString removed;
        QString inserted;
        qsizetype cursorBefore;
        qsizetype anchorBefore;
    };
    // What one undo takes back, in the order it was done.
    using Step = std::vector<Edit>;

    // An edit about to be made: joins the last step or starts one.
    void record(Edit edit);
    // The next edit starts a step of its own.
    void separate() { separate_ = true; }
    void clear();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The step to take back; the caller reverts it, then hands it to undone().
    Step takeUndo();
    void undone(Step step);
    // The step to make again; the caller applies it, then hands it to redone().
    Step takeRedo();
    void redone(Step step);

private:
    static qsizetype Units(const Step& step);
    void trim();

    std::vector<Step> undo_;
    std::vector<Step> redo_;
    qsizetype units_ = 0; // UTF-16 units kept by undo_
    bool separate_ = true;
};

} // namespace tamsel::qt
