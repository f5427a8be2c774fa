// The Qt toolkit: the application object's services on QApplication, and
// the constructor TApplication(argc, argv) that starts it.

#include "toolkits/qt/QtPeers.h"

#include "clipboard/SystemClipboard.h"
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
#include <QLibraryInfo>
#include <QPixmap>
#include <QMessageBox>
#include <QScreen>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tamsel {

TApplication::TApplication(int& argc, char** argv) : TApplication(std::make_unique<qt::QtToolkit>(argc, argv)) {}

namespace qt {

namespace {

bool IsSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

bool XDisplayReached()
{
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(probe) == 0;
    xcb_disconnect(probe);
    return reached;
}

bool ToolkitHasWayland()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms/libqwayland-generic.so"));
}

// Before the toolkit starts: which clipboard, and which platform the window
// goes on.
//
// The clipboard is Wayland's, through the compositor's data control, where
// WAYLAND_DISPLAY reaches a compositor that offers it; else X11's through
// DISPLAY (on a Wayland desktop, XWayland's view of the clipboard).
//
// The window goes through X11 (XWayland on a Wayland desktop) whenever an X
// display is there: Wayland lets no program place its own window, and the
// window's designed place is part of it. Only without one does it go on the
// toolkit's own Wayland platform, where that is installed.
//
// With no clipboard to be had (no X display, and no Wayland compositor with
// data control), one line on stderr, a message box where the toolkit can
// show one (on a Wayland compositor), and the program ends with status 1.
void ChoosePlatform(int& argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool onWayland = IsSet(wayland);
    const bool dataControl = ChosenSystemClipboard() == SystemClipboardKind::Wayland;

    const bool xcbAsked = !IsSet(platform) || std::strncmp(platform, "xcb", 3) == 0;
    // Another platform asked for by name (offscreen, say) is left to itself.
    if (!xcbAsked)
        return;
    const bool xReached = XDisplayReached();
    if (xReached) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return;
    }
    const bool toolkitOnWayland = !IsSet(platform) && onWayland && ToolkitHasWayland() &&
                                  (dataControl || DesktopHasWaylandCompositor());
    if (dataControl && toolkitOnWayland) {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        return;
    }

    const std::string x = !IsSet(display) ? "no X display (DISPLAY is not set)"
                                          : "no X display at DISPLAY=" + std::string(display);
    std::string w;
    if (!onWayland)
        w = "no Wayland display (WAYLAND_DISPLAY is not set)";
    else if (dataControl && IsSet(platform))
        w = "the window is asked for on X11 (QT_QPA_PLATFORM=" + std::string(platform) + ")";
    else if (dataControl)
        w = "the toolkit's Wayland platform (qt6-wayland) is not installed for the window";
    else if (DesktopHasWaylandCompositor())
        w = "the Wayland compositor at WAYLAND_DISPLAY=" + std::string(wayland) +
            " offers no clipboard control (ext-data-control-v1 or wlr data control)";
    else
        w = "no Wayland compositor at WAYLAND_DISPLAY=" + std::string(wayland);
    const std::string message = "Tamsel cannot show the clipboard: " + x + ", and " + w + ".";
    std::fprintf(stderr, "%s\n", message.c_str());
    if (toolkitOnWayland) {
        // Started from a desktop menu, nobody sees stderr. The toolkit ends
        // before the program does.
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        QApplication app(argc, argv);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tamsel"), QString::fromStdString(message),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    std::exit(1);
}

} // namespace

// The clipboard and the window's platform chosen before the toolkit starts;
// without either, a message and an exit. The clipboards run in the toolkit's loop.
QtToolkit::QtToolkit(int& argc, char** argv)
    : app_((ChoosePlatform(argc, argv), std::make_unique<QApplication>(argc, argv))),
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

void QtToolkit::Post(std::function<void()> action)
{
    // A queued call to an object of the loop's thread runs on that thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(action), Qt::QueuedConnection);
}

void QtToolkit::Quit()
{
    QCoreApplication::quit();
}

void QtToolkit::ShowErrorBox(std::string_view caption, std::string_view text)
{
    // A failure of what the user gave up by closing a window is not
    // reported: the box would only stand before the close.
    if (hostLoop_->CloseHeld())
        return;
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
