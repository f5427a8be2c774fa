#pragma once
// What the Qt implementation of the platform keeps behind the neutral
// classes, shared by the files of this folder only.

#include "platform/TApplication.h"
#include "platform/TControl.h"
#include "platform/TForm.h"
#include "platform/TMemo.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QTextDocument;

namespace tamsel {

// Text crosses the neutral API as 8-bit text in the locale's encoding.
QString ToQString(std::string_view text);
std::string FromQString(const QString& text);

// The installed face for `font`: its own, else the closest one installed
// (metric-compatible substitutes first).
QFont ToQFont(const TFont& font);

struct TControl::Impl {
    explicit Impl(QWidget* w, Qt::FocusPolicy focus) : widget(w), focusPolicy(focus) {}
    virtual ~Impl() = default;

    // The size the control takes by itself, or an empty size to keep its
    // layout size.
    virtual QSize AutoSize() const { return {}; }

    QWidget* widget;
    // The focus policy the kind has as a tab stop.
    Qt::FocusPolicy focusPolicy;
};


struct TForm::Impl {
    TForm* form = nullptr;
    QWidget* widget = nullptr; // the client area; a FormWidget
    TBorderStyle borderStyle = TBorderStyle::Sizeable;
    TPosition position = TPosition::Designed;
    int left = 0;
    int top = 0;
    bool shown = false;
    // Layout units to pixels.
    double scale = 1.0;
    QEventLoop* modalLoop = nullptr;
    QPointer<QWidget> lastFocus;

    int Scale(int value) const;
    void ApplyClientSize();
    void ApplyGeometry(TControl& control);
    void ApplyTabOrder();
    void ApplyWindowFlags();
    void ApplyFont();
    void Relayout();
    void PlaceFirstTime();
    QWidget* FirstInTabOrder() const;
    // Enter that no focused control took.
    bool PressDefaultButton();
    void CloseRequested();
};

struct TApplication::Impl {
    std::unique_ptr<QApplication> app;
    bool terminated = false;
};

// The lines of a text document, as a memo or rich-text control shows them.
std::unique_ptr<TLines> MakeDocumentLines(std::function<QTextDocument*()> document);

} // namespace tamsel
