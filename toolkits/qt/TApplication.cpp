// The Qt toolkit: the application object's services on QApplication, and
// the constructor TApplication(argc, argv) that starts it.

#include "toolkits/qt/QtPeers.h"

#include "framework/TApplication.h"
#include "toolkits/qt/QtHostLoop.h"

// The program's icon: static const char* const MAINICON[].
#include "packaging/icons/MAINICON.xpm"

#include <QApplication>
#include <QGuiApplication>
#include <QCursor>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QPixmap>
#include <QMessageBox>
#include <QScreen>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tamsel {

TApplication::TApplication(int& argc, char** argv) : TApplication(std::make_unique<qt::QtToolkit>(argc, argv)) {}

namespace qt {

namespace {

// Before the toolkit starts: on a Wayland session with no platform asked for,
// asks for the toolkit's X11 platform (XWayland), since the clipboard this
// program shows is X11's; and when the X11 platform is to be used but no X
// display can be reached, prints one line saying so and ends the program with
// status 1.
void ChooseX11Platform()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((platform == nullptr || *platform == '\0') && wayland != nullptr && *wayland != '\0') {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        platform = "xcb";
    }
    // Another platform asked for by name (offscreen, say) is left to itself.
    if (platform != nullptr && *platform != '\0' && std::strncmp(platform, "xcb", 3) != 0)
        return;
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(probe) == 0;
    xcb_disconnect(probe);
    if (reached)
        return;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        std::fprintf(stderr, "Tamsel needs an X display (X11, or XWayland under Wayland), and DISPLAY is not set.\n");
    else
        std::fprintf(stderr, "Tamsel needs an X display (X11, or XWayland under Wayland), and %s cannot be reached.\n",
                     display);
    std::exit(1);
}

} // namespace

// X11 also under Wayland, chosen before the toolkit starts; without a display, one line and an exit.
// The X11 clipboard runs in the toolkit's loop.
QtToolkit::QtToolkit(int& argc, char** argv)
    : app_((ChooseX11Platform(), std::make_unique<QApplication>(argc, argv))),
      hostLoop_(std::make_unique<QtHostLoop>())
{
    // The main form alone ends the program; hidden forms keep nothing alive.
    QApplication::setQuitOnLastWindowClosed(false);
    // The installed desktop entry is this file name plus ".desktop": desktops
    // find the program's menu entry and icon through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.tamsel.Tamsel"));

    // The icon of its windows, from the drawing compiled in: read from a
    // file, it would have every image plugin loaded first, which costs the
    // start-up some milliseconds.
    QApplication::setWindowIcon(QIcon(QPixmap(MAINICON)));
    QCoreApplication::setApplicationVersion(ToQString(Version()));
}

QtToolkit::~QtToolkit() = default;

std::string QtToolkit::ExecutablePath() const
{
    return FromQString(QCoreApplication::applicationFilePath());
}

std::string QtToolkit::LowerCase(std::string_view text) const
{
    // Character by character; a byte that does not start a valid character
    // is kept as it is.
    std::string lowered;
    bool first = true;
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
        for (std::size_t i = 1; i < length; ++i) {
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
                length = 0;
            }
        }
        const QString character = length > 0 ? ToQString(text.substr(0, length)) : QString();
        if (length == 0 || character.contains(QChar::ReplacementCharacter)) {
            length = 1;
            lowered += text.front();
        } else {
            lowered += first ? std::string(text.substr(0, length)) : FromQString(character.toLower());
        }
        text.remove_prefix(length);
        first = false;
    }
    return lowered;
}

std::string QtToolkit::Version() const
{
    QFile file(QStringLiteral(":/VERSION"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().trimmed().toStdString();
}

void QtToolkit::RunLoop()
{
    QApplication::exec();
}

void QtToolkit::Quit()
{
    QCoreApplication::quit();
}

void QtToolkit::ShowErrorBox(std::string_view caption, std::string_view text)
{
    const QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, ToQString(caption), ToQString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (active != nullptr && active->isVisible()) {
        active->activateWindow();
    }
}

void QtToolkit::SetBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
    // The work that follows holds up the event loop: send the change now.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 != nullptr && x11->connection() != nullptr) {
        xcb_flush(x11->connection());
    }
}

bool QtToolkit::HasFace(std::string_view face, bool cyrillic) const
{
    const QString name = ToQString(face);
    return QFontDatabase::hasFamily(name) &&
           (!cyrillic || QFontDatabase::writingSystems(name).contains(QFontDatabase::Cyrillic));
}

TTextMetrics QtToolkit::Measure(const TFont& font, double points) const
{
    QFont qfont = ToQFont(font);
    qfont.setPointSizeF(points);
    const QFontMetricsF metrics(qfont);
    return {metrics.height(),
            metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))};
}

double QtToolkit::ScreenDpi() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace qt
} // namespace tamsel
