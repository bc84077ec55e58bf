/*
 * Exports the tray module's entry function, which starts the tray program and builds the tray and
 * its calendar features in a callback that receives the application and the settings store.
 */
#include "app/TrayModule.h"
#include "app/TrayProgram.h"
#include "desktopcalendars/eds/EdsDesktopCalendars.h"
#include "ui/CalendarsFeature.h"
#include "ui/GoogleCalendarFeature.h"
#include "ui/IcsSubscriptionsSection.h"
#include "ui/Tray.h"

extern "C" __attribute__((visibility("default"))) int pallimar_run_tray(int argc, char** argv) {
    // The loader casts the symbol to this type without a check, so a signature that drifts from it
    // has to fail at compile time.
    static_assert(std::is_same_v<decltype(pallimar_run_tray), pallimar::TrayModuleEntry>);
    return pallimar::runTrayProgram(argc, argv, [](pallimar::App& app, pallimar::SettingsStore& store) {
        std::unique_ptr<pallimar::Tray> tray = pallimar::Tray::forThisProgram(app, store);
        pallimar::GoogleCalendarFeature::forThisProgram(app, *tray, store);
        // The desktop's calendars come after Google: a meeting both give shows in Google's copy.
        auto* desktopCalendars = pallimar::EdsDesktopCalendars::forThisProgram(store, tray.get());
        auto* calendars = new pallimar::CalendarsFeature(app, tray.get());
        calendars->addDesktopCalendars(*desktopCalendars, *desktopCalendars);
        pallimar::IcsSubscriptionsSection::forThisProgram(app, store, *calendars, tray.get());
        // Comes after the desktop and subscription sections have been given the calendars object.
        calendars->install(*tray);
        return tray;
    });
}
