// The application object on Qt.

#include "platform/qt/QtImpl.h"

#include "platform/TClipboard.h"
#include "platform/qt/X11Connection.h"

#include <QFile>
#include <QIcon>
#include <QMessageBox>

namespace tamsel {

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : impl_(std::make_unique<Impl>())
{
    ChooseX11Platform(); // X11 also under Wayland; one line and an exit without a display
    impl_->app = std::make_unique<QApplication>(argc, argv);
    // The main form alone ends the program; hidden forms keep nothing alive.
    QApplication::setQuitOnLastWindowClosed(false);
    title_ = ApplicationTitle(FromQString(QCoreApplication::applicationFilePath()));

    // The program's resources, when it has them: the icon of its windows and
    // its version.
    if (QFile::exists(QStringLiteral(":/MAINICON"))) {
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    }
    if (QFile file(QStringLiteral(":/VERSION")); file.open(QIODevice::ReadOnly)) {
        version_ = file.readAll().trimmed().toStdString();
        QCoreApplication::setApplicationVersion(QString::fromStdString(version_));
    }
    Application = this;
}

TApplication::~TApplication()
{
    mainForm_ = nullptr;
    while (!forms_.empty()) {
        delete forms_.back();
        forms_.pop_back();
    }
    if (Application == this) {
        Application = nullptr;
    }
    SetClipboard(nullptr); // while the display is up: the clipboard may hand its text on
}

void TApplication::Initialize()
{
    // Everything is in place once the constructor has run.
}

void TApplication::Run()
{
    if (mainForm_ == nullptr) {
        return;
    }
    impl_->terminated = false;
    mainForm_->Show();
    if (!impl_->terminated) {
        QApplication::exec();
    }
}

void TApplication::Terminate()
{
    impl_->terminated = true;
    QCoreApplication::quit();
}

void TApplication::ShowException(std::string_view message)
{
    const QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, ToQString(title_),
                    ToQString(ExceptionMessageText(message)), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (active != nullptr && active->isVisible()) {
        active->activateWindow();
    }
}

} // namespace tamsel
