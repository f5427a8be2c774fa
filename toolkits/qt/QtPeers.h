#pragma once
// What the Qt peers share, for the files of this folder and the Qt test
// driver only: the text and font conversions, the toolkit class, and the
// base of every control peer, which is one QWidget child of its form.

#include "framework/Toolkit.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

class QApplication;

namespace tamsel::qt {

class QtHostLoop;

// The system's 8-bit text is UTF-8 here.
QString ToQString(std::string_view text);
std::string FromQString(const QString& text);

// `font` is already the installed face (InstalledFont).
QFont ToQFont(const TFont& font);

// The widget that shows a form (its client area) or a control.
QWidget* WidgetOf(const TForm& form);
QWidget* WidgetOf(const TControl& control);

// Every Qt peer shows itself in one widget, which may be replaced (a memo
// changing kind).
class HasWidget {
public:
    virtual ~HasWidget() = default;
    virtual QWidget* Widget() const = 0;
};

// A control peer over one child widget of the form, deleted with the peer.
template <class Base>
class WidgetPeer : public Base, public HasWidget {
public:
    WidgetPeer(QWidget* widget, Qt::FocusPolicy tabFocus) : widget_(widget), tabFocus_(tabFocus)
    {
        widget_->show();
    }
    ~WidgetPeer() override { delete widget_.data(); }

    QWidget* Widget() const override { return widget_; }

    void SetBounds(const TRect& r) override { widget_->setGeometry(r.left, r.top, r.width, r.height); }
    void SetFont(const TFont& font) override { widget_->setFont(ToQFont(font)); }
    void SetName(std::string_view name) override { widget_->setObjectName(ToQString(name)); }
    // Kinds that never take the focus (labels, bevels) keep their widget's.
    void SetTabStop(bool tabStop) override
    {
        if (!this->CanFocus())
            return;
        tabStop_ = tabStop;
        widget_->setFocusPolicy(tabStop ? tabFocus_ : Qt::ClickFocus);
    }
    void SetFocus() override
    {
        if (this->CanFocus())
            widget_->setFocus(Qt::OtherFocusReason);
    }
    bool Focused() const override { return widget_->hasFocus(); }

protected:
    // The widget there now, whatever a kind that makes its own later does
    // with Widget().
    QWidget* Current() const { return widget_; }

    // Puts `next` in the place of the present widget: geometry, font, name,
    // focus policy and stacking order; the present one is deleted.
    void ReplaceWidget(QWidget* next)
    {
        QWidget* old = widget_;
        next->setObjectName(old->objectName());
        next->setFont(old->font());
        next->setGeometry(old->geometry());
        next->setFocusPolicy(tabStop_ ? tabFocus_ : Qt::ClickFocus);
        next->stackUnder(old);
        next->show();
        widget_ = next;
        delete old;
    }

private:
    QPointer<QWidget> widget_;
    Qt::FocusPolicy tabFocus_;
    bool tabStop_ = true;
};

class QtToolkit : public Toolkit {
public:
    QtToolkit(int& argc, char** argv);
    ~QtToolkit() override;

    std::string ExecutablePath() const override;
    std::string_view PathSeparators() const override { return "/"; }
    std::string LowerCase(std::string_view text) const override;
    std::string Version() const override;
    // An X11 program is started with no show request.
    TWindowState StartupWindowState() const override { return TWindowState::Normal; }

    void RunLoop() override;
    void Quit() override;
    void ShowErrorBox(std::string_view caption, std::string_view text) override;
    void SetBusy(bool busy) override;

    WindowHandle ClipboardOwner() const override { return 0; }

    bool HasFace(std::string_view face, bool cyrillic) const override;
    TTextMetrics Measure(const TFont& font, double points) const override;
    double ScreenDpi() const override;

    // Defined in the file of each kind.
    std::unique_ptr<FormPeer> MakeForm(TForm& form) override;
    std::unique_ptr<ButtonPeer> MakeButton(TButton& button, FormPeer& parent) override;
    std::unique_ptr<EditPeer> MakeEdit(TEdit& edit, FormPeer& parent) override;
    std::unique_ptr<MemoPeer> MakeMemo(TMemo& memo, FormPeer& parent) override;
    std::unique_ptr<RichEditPeer> MakeRichEdit(TRichEdit& edit, FormPeer& parent) override;
    std::unique_ptr<LabelPeer> MakeLabel(TLabel& label, FormPeer& parent) override;
    std::unique_ptr<BevelPeer> MakeBevel(TBevel& bevel, FormPeer& parent) override;
    std::unique_ptr<ComboBoxPeer> MakeComboBox(TComboBox& box, FormPeer& parent) override;
    std::unique_ptr<CheckBoxPeer> MakeCheckBox(TCheckBox& box, FormPeer& parent) override;
    std::unique_ptr<ListViewPeer> MakeListView(TListView& list, FormPeer& parent) override;
    std::optional<std::string> AskSaveFileName(FormPeer& owner, std::string_view title,
                                               std::string_view suggestedName) override;
    void Post(std::function<void()> action) override;

private:
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QtHostLoop> hostLoop_;
};

// The form peer's side that the control peers use.
class QtFormPeer : public FormPeer, public HasWidget {
public:
    // Lays the tab order again (after a control changed its widget).
    virtual void ReapplyTabOrder() = 0;
};

inline QWidget* ParentWidget(FormPeer& parent)
{
    return static_cast<QtFormPeer&>(parent).Widget();
}

} // namespace tamsel::qt
