#pragma once

#include "calendar/AgendaSource.h"
#include "calendar/CalendarDay.h"
#include "core/Scheduler.h"
#include "desktopcalendars/DesktopCalendars.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>

namespace pallimar {

class Clock;
class SettingsStore;

// The desktop's calendars through Evolution Data Server: the calendars enabled and selected in the
// desktop, each with a live view of today that says when something changed, and today's instances as
// the server expands them (recurrences, exceptions, zones). Every call to the server is asynchronous on
// the main loop Qt shares with GLib, and every wait is bounded: a server that is missing, fails or
// never answers leaves this source empty, or with what it had, and never holds anything up.
class EdsDesktopCalendars final : public QObject, public AgendaSource, public DesktopCalendarList {
    Q_OBJECT
public:
    // Longest wait for the registry, a calendar's connection, its view or one expansion.
    static constexpr milliseconds answerTimeout = std::chrono::seconds(20);
    // Changes close together (an edit in a calendar app writes several) become one expansion.
    static constexpr milliseconds settleDelay = std::chrono::milliseconds(250);

    EdsDesktopCalendars(SettingsStore& store, const Clock& clock, Scheduler& scheduler,
                        QObject* parent = nullptr);
    ~EdsDesktopCalendars() override;

    // The running program's: the system clock, Qt's timers and the user's settings.
    static EdsDesktopCalendars* forThisProgram(SettingsStore& store, QObject* parent);

    void setOnChange(std::function<void()> onChange) override;
    void restore() override {}
    // Connects on the first tick that wants events, and follows the day of `calendarNow`.
    void tick(bool enabled, bool force) override;
    QList<AgendaEvent> events() const override;
    // In use with a shown calendar; failing while every shown calendar failed to connect or to open
    // its view of the day.
    SourceState state() const override;
    // For a reader that asks once, as the export does: whether every calendar has answered for the day
    // or failed, so that events() holds the day's whole agenda, or the service is not there at all.
    enum class Answer { pending, noService, complete };
    Answer answer() const;

    QList<DesktopCalendar> calendars() const override;
    void setShown(const QString& uid, bool shown) override;
    void setOnListChange(std::function<void()> onListChange) override;

private:
    struct Registry;
    struct Calendar;

    void start();
    // The calendar an answer is for, unless it went or a later question superseded it.
    Calendar* current(const QString& uid, quint64 generation) const;
    void registryReady(Registry* registry);
    // Once per run: without the service the source is simply empty.
    void reportMissing(const QString& why);
    // Follows the registry's list: connects new calendars, drops those gone.
    void reloadCalendars();
    void connectCalendar(Calendar& calendar);
    // The service behind a calendar's connection ended, crashed or shut down.
    void serviceEnded(const QString& uid);
    // The user's address as the calendar's server knows it; a new one expands the day again.
    void askServerAddress(Calendar& calendar);
    void openView(Calendar& calendar);
    void expand(Calendar& calendar);
    // After the view's burst of changes settles.
    void expandSoon(const QString& uid);
    void expanded(const QString& uid, quint64 generation, QList<AgendaEvent> events);
    void changed();

    // The clock and scheduler when this source made them itself.
    std::shared_ptr<void> ownParts_;
    const Clock& clock_;
    Scheduler& scheduler_;
    DesktopCalendarChoice choice_;
    std::function<void()> onChange_;
    std::function<void()> onListChange_;
    std::optional<CalendarDay> day_;
    std::unique_ptr<Registry> registry_;
    // By the calendar's UID, in the registry's order as `order_`.
    std::map<QString, std::unique_ptr<Calendar>> calendars_;
    QStringList order_;
    bool started_ = false;
    bool serviceMissing_ = false;
    bool reportedEmpty_ = false;
    bool reportedMissing_ = false;
    Scheduler::TaskId reloadTask_ = 0;
};

} // namespace pallimar
