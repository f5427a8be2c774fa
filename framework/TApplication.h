#pragma once
// The application object: start-up, the forms it owns, the event loop and
// the default presentation of failures.
//
// Every event handler runs under the default presentation: a failure ends
// the handler at that point, is shown in a message box, and the event loop
// goes on. No failure reaches the platform's event loop.

#include "clipboard/Exception.h" // ExceptionMessageText, which the message box shows
#include "framework/TForm.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

class Toolkit;

class TApplication : public TObject {
public:
    // Starts the platform's toolkit. Each platform defines this constructor;
    // there is one application object at a time, reachable as `Application`.
    TApplication(int& argc, char** argv);
    // The same on a given toolkit.
    explicit TApplication(std::unique_ptr<Toolkit> toolkit);
    // Destroys every form and the process-wide clipboard, then stops the
    // platform.
    ~TApplication() override;

    void Initialize();

    // Makes a T into `reference`, which designates the new form from the
    // moment its storage exists, before its construction runs; then runs its
    // creation step. The first form made becomes the main form.
    template <class T>
    void CreateForm(T*& reference);

    // Shows the main form and handles events until it is closed.
    void Run();
    // Ends Run (closing the main form does this).
    void Terminate();

    TForm* MainForm() const { return mainForm_; }

    // The executable's name (see ApplicationTitle).
    const std::string& Title() const { return title_; }
    const std::string& Version() const { return version_; }

    // Runs `handler` under the default presentation.
    template <class F>
    void Protect(F&& handler) noexcept;

    // The default presentation of the failure being handled (call it from
    // a catch block): the message box, then return.
    void HandleException() noexcept;
    void ShowException(std::string_view message);

    Toolkit& GetToolkit() const { return *toolkit_; }

private:
    void AddForm(TForm* form);

    std::unique_ptr<Toolkit> toolkit_;
    std::vector<TForm*> forms_; // owned, in the order they were made
    TForm* mainForm_ = nullptr;
    std::string title_;
    std::string version_;
    bool terminated_ = false;
};

extern TApplication* Application;

// While one exists, the pointer shows that the program is busy.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The default title from the executable's path: its name without folder
// (any of `separators` ends a folder), cut at the first ".", and then given
// to `lowerAfterFirst`, which puts every character after the first in lower
// case.
std::string ApplicationTitle(std::string_view exePath, std::string_view separators,
                             const std::function<std::string(std::string_view)>& lowerAfterFirst);

template <class T>
void TApplication::CreateForm(T*& reference)
{
    void* storage = ::operator new(sizeof(T));
    reference = static_cast<T*>(storage);
    T* form;
    try {
        form = ::new (storage) T;
    } catch (...) {
        reference = nullptr;
        ::operator delete(storage);
        throw;
    }
    AddForm(form);
    form->DoCreate();
    if (mainForm_ == nullptr) {
        mainForm_ = form;
    }
}

template <class F>
void TApplication::Protect(F&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        HandleException();
    }
}

} // namespace tamsel
