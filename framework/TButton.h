#pragma once
// A push button. A click, Space, or Enter while it has the focus press it.

#include "framework/TControl.h"
#include "framework/TForm.h"

namespace tamsel {

class TButton : public TControl {
public:
    explicit TButton(TForm* owner);

    void SetCaption(std::string_view caption);
    std::string Caption() const;

    // Runs under the application's default error presentation.
    TNotifyEvent OnClick;

    // After OnClick, a result other than None is given to the owner form
    // (ending its ShowModal).
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    TModalResult ModalResult() const { return modalResult_; }

    // The default button is pressed by Enter anywhere in the form, unless the
    // focused control takes Enter itself.
    void SetDefault(bool isDefault);
    bool Default() const { return default_; }

    // What a press does.
    void Click();
    // The user pressed it: Click under the application's default error
    // presentation. The toolkit calls this.
    void Pressed();

private:
    TModalResult modalResult_ = TModalResult::None;
    bool default_ = false;
};

} // namespace tamsel
