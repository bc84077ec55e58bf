/*
 * Keeps section factories in the order they were added and builds the window from them at the
 * first opening. Until then a refresh does nothing, and later openings show the same window again.
 */
#include "ui/CalendarsFeature.h"

#include "app/App.h"
#include "desktopcalendars/DesktopCalendars.h"
#include "ui/CalendarsWindow.h"
#include "ui/DesktopCalendarsSection.h"
#include "ui/Tray.h"

namespace pallimar {

CalendarsFeature::CalendarsFeature(App& app, QObject* parent)
    : QObject(parent)
    , app_(app) {}

// Defined here because unique_ptr needs the complete CalendarsWindow to delete it.
CalendarsFeature::~CalendarsFeature() = default;

void CalendarsFeature::addDesktopCalendars(AgendaSource& source, DesktopCalendarList& list) {
    app_.agenda().add(source);
    list.setOnListChange([this] { refreshWindow(); });
    addSection([&list] { return new DesktopCalendarsSection(list); });
}

void CalendarsFeature::addSection(SectionFactory makeSection) {
    // A window already made gets its section now, otherwise openWindow() makes it later. The call
    // comes before the move below, which empties makeSection.
    if (window_)
        window_->addSection(makeSection());
    sections_.append(std::move(makeSection));
}

void CalendarsFeature::install(Tray& tray) {
    tray.showCalendars = [this] { openWindow(); };
    tray.refreshCalendars = [this] { refreshWindow(); };
}

void CalendarsFeature::openWindow() {
    if (!window_) {
        window_ = std::make_unique<CalendarsWindow>([this] { return app_.settings().language; });
        for (const SectionFactory& makeSection : sections_)
            window_->addSection(makeSection());
    }
    window_->present();
}

void CalendarsFeature::refreshWindow() {
    if (window_)
        window_->refresh();
}

} // namespace pallimar
