#pragma once
// The base of every control on a form: position and size in layout units,
// keyboard focus order, font and the sender type of event handlers.
//
// Positions and sizes are those of the form's stored layout, at the density
// the form was laid out at; the form scales them to the screen (TForm.h).
//
// Text passed in and out of controls is of two kinds, each the same on every
// platform:
// - The program's own text, which the user only reads or types: captions of
//   forms, buttons and labels, an editable memo's text and lines, the
//   application's title and the failure box's caption and text. It is UTF-8
//   everywhere, and reaches the screen as Unicode (on Windows through the W
//   functions), so it reads the same whatever the code page; a copy of it
//   goes onto the clipboard as Unicode text.
// - The clipboard's data, as the system holds 8-bit text: the entry's text
//   (which the parser reads), a read-only memo's text and lines (listings),
//   the rich-text view's. It is the ANSI code page's bytes on Windows and
//   UTF-8 on X11, passed through as it is; a copy of it is 8-bit text again.
// A memo that changes kind converts its text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel {

class ControlPeer;
class TForm;

// What event handlers receive as their sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TFontCharset { Default, Russian };

struct TFont {
    std::string Name;
    int Size = 8; // points
    TFontCharset Charset = TFontCharset::Default;
};

// The face installed for `font`: its own, else the first installed of the
// faces made with its metrics (and, for a Cyrillic character set, with
// Cyrillic letters), else its own name for the toolkit to resolve.
TFont InstalledFont(const TFont& font);

enum class TScrollStyle { None, Vertical };

class TControl : public TObject {
public:
    // The owner form takes ownership of the new control.
    explicit TControl(TForm* owner);
    ~TControl() override;

    TForm* Owner() const { return owner_; }

    void SetName(std::string_view name);
    const std::string& Name() const { return name_; }

    // In layout units; see the header comment.
    void SetBounds(int left, int top, int width, int height);
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Keyboard focus order among the form's controls; -1 takes no focus from
    // the keyboard.
    void SetTabOrder(int order);
    int TabOrder() const { return tabOrder_; }

    // A font of its own instead of the form's.
    void SetFont(const TFont& font);
    // That font, made again for the screen's present density.
    void RefreshFont();

    void SetFocus();
    bool Focused() const;

    // The toolkit's side of the control.
    ControlPeer& Peer() const { return *peer_; }
    // False only while the control is being made.
    bool HasPeer() const { return peer_ != nullptr; }

protected:
    // Each kind's constructor makes its peer and hands it over here.
    void SetPeer(std::unique_ptr<ControlPeer> peer);

private:
    TForm* owner_;
    std::string name_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    int tabOrder_ = -1;
    std::optional<TFont> font_; // its own, when it has one
    std::unique_ptr<ControlPeer> peer_;
};

} // namespace tamsel
