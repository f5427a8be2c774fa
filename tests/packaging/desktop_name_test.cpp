// The running program names the desktop entry that packaging installs, so that
// desktops (Wayland's app id, docks, task bars) find its menu entry and icon.

#include "framework/TApplication.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DesktopName, TheApplicationAnnouncesTheInstalledEntry)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "tamselproj";
    char* argv[] = {name, nullptr};
    tamsel::TApplication application(argc, argv);
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), TAMSEL_APP_ID);
}
