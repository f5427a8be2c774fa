#pragma once
// A rich-text control that takes the clipboard's content by paste.

#include "clipboard/ArrivalWatch.h"
#include "framework/TMemo.h"

namespace tamsel {

class TRichEdit : public TControl {
public:
    explicit TRichEdit(TForm* owner);
    ~TRichEdit() override;

    TLines& Lines();
    std::string Text() const;

    // Inserts the clipboard's content at the caret, in the richest form the
    // control takes. Reports nothing: a clipboard it cannot take, or one
    // holding nothing, leaves the control as it was. Whatever the content
    // names (images, style sheets, links) is never fetched.
    void PasteFromClipboard();

    // For a refresh that reads the clipboard's text and then empties the
    // control and pastes (Lines().Clear(), PasteFromClipboard()): Watch() is
    // told of the text while it arrives, and the control may begin on the
    // paste meanwhile, where laying out its content is slow. A refresh that
    // ends before it gets to the paste (a step failed) leaves the control
    // showing what it showed before, once the scope ends.
    class PasteAhead {
    public:
        explicit PasteAhead(TRichEdit& edit);
        ~PasteAhead();
        PasteAhead(const PasteAhead&) = delete;
        PasteAhead& operator=(const PasteAhead&) = delete;
        const ArrivalWatch& Watch() const { return watch_; }

    private:
        TRichEdit& edit_;
        ArrivalWatch watch_;
    };

    void SetReadOnly(bool readOnly);
    // Plain text only, instead of rich text.
    void SetPlainText(bool plainText);
    void SetWordWrap(bool wordWrap);
    // Vertical: shown while the content does not fit.
    void SetScrollBars(TScrollStyle scrollBars);
};

} // namespace tamsel
