#pragma once
// A rich-text control that takes the clipboard's content by paste.

#include "platform/TMemo.h"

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

    void SetReadOnly(bool readOnly);
    // Plain text only, instead of rich text.
    void SetPlainText(bool plainText);
    void SetWordWrap(bool wordWrap);
    // Vertical: shown while the content does not fit.
    void SetScrollBars(TScrollStyle scrollBars);
};

} // namespace tamsel
