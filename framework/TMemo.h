#pragma once
// Multi-line text and its lines.

#include "framework/TControl.h"
#include "views/TextContent.h"
#include "views/TextLines.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

// The lines of a memo or rich-text control. A line is the text up to a line
// break; a text that ends in a line break has no empty line after it.
// Both operations work on read-only controls too.
class TLines {
public:
    virtual ~TLines() = default;

    // The control's whole text becomes empty.
    virtual void Clear() = 0;
    // `line` and a line break, after the last line.
    virtual void Add(std::string_view line) = 0;
    // The same for a line made for the purpose, which the control may keep
    // instead of copying (a listing can be tens of megabytes).
    virtual void Add(std::string&& line) { Add(std::string_view(line)); }
    void Add(const char* line) { Add(std::string_view(line)); }
    // The lines of a text described without being made (a byte listing of
    // tens of megabytes, say). A control may keep it and make only the text
    // it shows; the others are given its text.
    virtual void AddContent(std::unique_ptr<views::TextContent> content)
    {
        std::string text = content->Text(0, content->Size());
        content.reset();
        if (text.ends_with(views::kLineBreak))
            text.resize(text.size() - views::kLineBreak.size());
        Add(std::move(text));
    }
    // Each of `lines` as Add adds it, in turn; a control may take them at once.
    virtual void AddLines(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            Add(std::string_view(line));
    }

    virtual int Count() const = 0;
    virtual std::string operator[](int index) const = 0;
};

class TMemo : public TControl {
public:
    explicit TMemo(TForm* owner);
    ~TMemo() override;

    TLines& Lines();

    // The whole text, lines joined by the platform's line break.
    std::string Text() const;

    // Read-only stops the user's typing only; selecting and copying remain.
    void SetReadOnly(bool readOnly);
    void SetScrollBars(TScrollStyle scrollBars); // Vertical: always shown
    void SetWordWrap(bool wordWrap);
    // Enter starts a new line (the default); without it Enter goes to the form.
    void SetWantReturns(bool wantReturns);

    // For a read-only memo: an item its context menu shows before Copy and
    // Select All, for one line (the caret's when the menu is opened from the
    // keyboard, the one right-clicked otherwise). `caption` gives the item's
    // caption for a line, "" for no item; `onClick` runs as a handler does,
    // under the default presentation of failures.
    void SetLineMenuItem(std::function<std::string(int line)> caption, std::function<void(int line)> onClick);
    // For a read-only memo: the tooltip of the line under the pointer, ""
    // for none.
    void SetLineHint(std::function<std::string(int line)> hint);
    // For a read-only memo: an item its context menu shows after the line's
    // and before Copy, whatever line the menu is about; `onClick` runs as a
    // handler does.
    void SetMenuItem(std::string caption, TNotifyEvent onClick);
};

} // namespace tamsel
