// The application object: the rules every platform shares. The toolkit
// only runs the loop, shows the box and names the executable.

#include "framework/TApplication.h"

#include "clipboard/SystemClipboard.h"
#include "clipboard/TClipboard.h"
#include "framework/Toolkit.h"

#include <utility>

namespace tamsel {

TApplication* Application = nullptr;

std::string ApplicationTitle(std::string_view exePath, std::string_view separators,
                             const std::function<std::string(std::string_view)>& lowerAfterFirst)
{
    std::string_view name = exePath;
    if (const auto folder = name.find_last_of(separators); folder != std::string_view::npos) {
        name.remove_prefix(folder + 1);
    }
    if (const auto dot = name.find('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return lowerAfterFirst(name);
}

TApplication::TApplication(std::unique_ptr<Toolkit> toolkit) : toolkit_(std::move(toolkit))
{
    Application = this;
    title_ = ApplicationTitle(toolkit_->ExecutablePath(), toolkit_->PathSeparators(),
                              [this](std::string_view text) { return toolkit_->LowerCase(text); });
    version_ = toolkit_->Version();
    // The clipboard is made on first use, on the system's own and opened by
    // the application's own window; so are the other selections, where the
    // desktop has them, with the clipboard's limits.
    Toolkit* platform = toolkit_.get();
    SetClipboardFactory([platform] {
        return std::make_unique<TClipboard>(MakeSystemClipboard(Selection::Clipboard), platform->ClipboardOwner());
    });
    SetSelectionFactory([platform](Selection selection) -> std::unique_ptr<TClipboard> {
        std::unique_ptr<ClipboardSystem> system = MakeSystemClipboard(selection);
        return system ? std::make_unique<TClipboard>(std::move(system), platform->ClipboardOwner()) : nullptr;
    });
}

TApplication::~TApplication()
{
    mainForm_ = nullptr;
    while (!forms_.empty()) {
        delete forms_.back();
        forms_.pop_back();
    }
    // A system may have work left while the display is still there (handing
    // over the text it serves).
    SetClipboard(nullptr);
    SetClipboardFactory({});
    SetSelectionFactory({});
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize()
{
    // Everything is in place once the constructor has run.
}

void TApplication::AddForm(TForm* form)
{
    forms_.push_back(form);
}

void TApplication::Run()
{
    if (mainForm_ == nullptr) {
        return;
    }
    terminated_ = false;
    // Minimised or maximised when the program was started so.
    mainForm_->SetWindowState(toolkit_->StartupWindowState());
    mainForm_->Show();
    if (!terminated_) {
        toolkit_->RunLoop();
    }
}

void TApplication::Terminate()
{
    terminated_ = true;
    toolkit_->Quit();
}

namespace {
int busyCount = 0;
}

void TApplication::ShowException(std::string_view message)
{
    // The box waits for the user, not the program.
    if (busyCount > 0) {
        toolkit_->SetBusy(false);
    }
    toolkit_->ShowErrorBox(title_, ExceptionMessageText(message));
    if (busyCount > 0) {
        toolkit_->SetBusy(true);
    }
}

void TApplication::HandleException() noexcept
{
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            ShowException(e.what());
        } catch (...) {
            ShowException("Unknown failure");
        }
    } catch (...) {
        // Nothing is left to show it with; the event loop goes on regardless.
    }
}

TBusyCursor::TBusyCursor()
{
    if (busyCount++ == 0 && Application != nullptr) {
        Application->GetToolkit().SetBusy(true);
    }
}

TBusyCursor::~TBusyCursor()
{
    if (--busyCount == 0 && Application != nullptr) {
        Application->GetToolkit().SetBusy(false);
    }
}

} // namespace tamsel
