#pragma once

#include "app/AppFixture.h"
#include "system/LoginItem.h"
#include "ui/Tray.h"

namespace pallimar::fakes {

// The application with its real hooks and the tray filling them, on fakes; launched by the test once
// its features are installed.
class TrayFixture : public AppFixture {
protected:
    void makeAppAndTray() {
        store.setBoolean(QStringLiteral("loginAsked"), true);
        app =
            std::make_unique<App>(AppParts{store, clock, scheduler, screens, desktop, systemEvents, renderer,
                                           wallpaperFolder(), home.dataHome(), [this] { return languages; }});
        tray = std::make_unique<Tray>(
            *app, store, LoginItem(launchAgentURL(), QStringLiteral("/usr/bin/pallimar"), false));
        tray->dialogs.temporaryLocation = [] { return false; };
        tray->install();
    }

    std::unique_ptr<Tray> tray;
};

} // namespace pallimar::fakes
