#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace pallimar {

class AgendaSource;
class App;
class CalendarsSection;
class CalendarsWindow;
class DesktopCalendarList;
class Tray;

// The Calendars window in the running program: opened from the menu, refreshed with it, made on first
// use with one section per kind of calendar. The desktop's calendars are its first section and join
// the app's agenda after the sources already there.
class CalendarsFeature : public QObject {
    Q_OBJECT
public:
    // Makes a section for a new window.
    using SectionFactory = std::function<CalendarsSection*()>;

    CalendarsFeature(App& app, QObject* parent = nullptr);
    ~CalendarsFeature() override;

    // The desktop's calendars: `source` joins the agenda, `list` is the window's first section. Both
    // stay while the feature lives.
    void addDesktopCalendars(AgendaSource& source, DesktopCalendarList& list);
    // A further section, below those added before.
    void addSection(SectionFactory makeSection);
    // Fills the tray's hooks for the menu item.
    void install(Tray& tray);

    void openWindow();
    void refreshWindow();
    CalendarsWindow* window() const { return window_.get(); }

private:
    App& app_;
    QList<SectionFactory> sections_;
    std::unique_ptr<CalendarsWindow> window_;
};

} // namespace pallimar
