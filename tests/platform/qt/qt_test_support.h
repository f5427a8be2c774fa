#pragma once
// In-process tests of the Qt platform: one application object per test on the
// offscreen platform, and a watcher that answers the message boxes shown.

#include "platform/TApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamsel::testing {

// What a shown message box looked like.
struct ShownBox {
    std::string title;
    std::string text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality;
};

// Dismisses every message box with OK as soon as it is shown, after running
// `onShown` (which sees the program as it is while the box is up).
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<void()> onShown = {}) : onShown_(std::move(onShown))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }

    const std::vector<ShownBox>& Boxes() const { return boxes_; }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        boxes_.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                          box->standardButtons(), box->windowModality()});
        if (onShown_) {
            onShown_();
        }
        box->button(QMessageBox::Ok)->click();
    }

    std::function<void()> onShown_;
    QTimer timer_;
    std::vector<ShownBox> boxes_;
};

class QtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<TApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

    // Lets queued events run.
    static void Pump(int rounds = 3)
    {
        for (int i = 0; i < rounds; ++i) {
            QApplication::processEvents();
        }
    }

private:
    int argc_ = 1;
    char name_[16] = "tamsel_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<TApplication> app_;
};

} // namespace tamsel::testing
