#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/AgendaSource.h"
#include "calendar/CalendarDay.h"
#include "core/Clock.h"
#include "core/Scheduler.h"
#include "core/SettingsStore.h"
#include "google/GoogleCalendarClient.h"
#include "google/GoogleCalendarPayloads.h"
#include "google/GoogleHTTPTransport.h"
#include "google/GoogleOAuthConfiguration.h"
#include "google/GoogleSignIn.h"
#include "google/OfflineAgenda.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pallimar {

class UrlOpener;

// The one owner of everything Google that the rest of the program sees: the connection state, the
// account's calendars, the chosen ones, today's events and a status line. It runs the sign-in, the
// restore of a stored sign-in, the list and event fetches and the disconnect, all on the main thread,
// and reports every visible change through `onChange`.
//
// Results come back later; `session` is bumped by every user action that makes earlier work
// pointless (connect, cancel, disconnect, a saved selection), and a result is applied only if the
// counter it started with is still current.
class GoogleCalendarController final : public QObject {
public:
    enum class State { unconfigured, disconnected, restoring, connecting, connected };

    // Where the saved selection lives. A missing key means "no choice yet"; an empty list is a choice.
    static constexpr auto selectionKey = "googleCalendarSelection";
    static constexpr milliseconds refreshInterval{120'000};
    static constexpr milliseconds failureDelay{300'000};

    struct Parts {
        SettingsStore& store;
        const Clock& clock;
        Scheduler& scheduler;
        // Today's agenda for a start or a fetch without network; none keeps nothing on disk.
        OfflineAgenda* offlineAgenda = nullptr;
    };
    using SignInFactory = std::function<std::unique_ptr<GoogleSignIn>()>;

    // The program's controller: the calendar service with the keyring store named after
    // `bundleIdentifier` and the network transport, and sign-ins in `browser` — when `configuration`
    // is a usable desktop client. Otherwise it stays unconfigured.
    static std::unique_ptr<GoogleCalendarController>
    create(const QString& bundleIdentifier, std::optional<GoogleOAuthConfiguration> configuration,
           Parts parts, UrlOpener& browser, GoogleEndpoints endpoints = GoogleEndpoints::published());

    // Without `service` the controller is unconfigured for good.
    GoogleCalendarController(std::optional<GoogleOAuthConfiguration> configuration,
                             std::unique_ptr<GoogleCalendarClient> service, SignInFactory signIn,
                             Parts parts);
    ~GoogleCalendarController() override;

    State state() const { return state_; }
    bool connected() const { return state_ == State::connected; }
    const QList<GoogleCalendarEntry>& calendars() const { return calendars_; }
    const QSet<QString>& selectedIDs() const { return selectedIDs_; }
    const QList<AgendaEvent>& events() const { return events_; }
    // A key of the string table; empty until there is something to say.
    const QString& messageKey() const { return messageKey_; }
    // The message in `language`: the key's text, with the calendars it is about filled in.
    QString message(const QString& language) const;
    bool loadingCalendars() const { return loadingCalendars_; }
    // In use while connected with calendars chosen, or while the last answer failed: that covers an
    // account Google itself ended, whose events are missed until the user connects it again.
    SourceState sourceState() const;

    // Called after every visible change.
    std::function<void()> onChange;

    // Checks once, at start, whether a stored sign-in exists.
    void restore();
    // Fetches the calendar list when connected and not already fetching; `done` runs when this
    // request is over, whatever its outcome.
    void reloadCalendars(std::function<void()> done = {});
    // The periodic entry: notices a new day, and fetches today's events when `enabled` and due
    // (`force` ignores the refresh time, never a fetch already running).
    void tick(bool enabled, bool force);
    // Starts a sign-in in the browser, whose pages are in `language`.
    void connect(const QString& language);
    void cancelLogin();
    // Forgets the account here at once, then revokes the grant.
    void disconnect();
    // Saves the user's choice among the listed calendars and fetches its events at once.
    void select(const QSet<QString>& calendarIDs);

private:
    void notify();
    void show(const GoogleCalendarError& error);
    // "Connected", or which selected calendars could not be read; notifies.
    void showReadStatus();
    // Notes the selected calendars an answer could not read; true when they are a new set, worth
    // reading the list again for (a calendar that is gone leaves it, and with it the selection).
    bool noteUnreadable(const QSet<QString>& ids);
    QStringList unreadableTitles() const;
    void startSync();
    void synced(std::uint64_t job, std::int64_t session, const CalendarDay& day, const QSet<QString>& ids,
                const GoogleResult<GoogleAgenda>& result);
    // After an answer that says the account or the client is gone for good: no more fetches and no
    // events, here or on disk, until the user acts. Other errors change nothing.
    void endConnectionFor(const GoogleCalendarError& error);
    std::optional<OfflineAgendaKey> offlineKey() const;
    // Shows the agenda saved for the current day and selection while none is shown.
    void useOfflineAgenda();
    // The agenda saved for the current client, selection and day. A file that holds anything else
    // can never be shown, and goes.
    std::optional<QList<AgendaEvent>> usableOfflineAgenda();
    // Saves the events shown, while the wallpaper shows events; otherwise removes the file.
    void saveOfflineAgenda();
    // Keeps the file only while it can be used: events on the wallpaper, and saved for the current
    // client, selection and day.
    void dropUnusableOfflineAgenda();
    void forgetOfflineAgenda();
    void signedIn(std::int64_t session, const GoogleResult<void>& result);
    void signInFailed(const GoogleCalendarError& error);
    void calendarsArrived(std::int64_t session, const GoogleResult<QList<GoogleCalendarEntry>>& result);
    // Forgets the events, and a saved agenda that no longer fits, and fetches at the next tick.
    void resetEvents();
    void dropBrowser();
    void storeSelection();
    void removeSelection();
    // `task` wrapped so that it does nothing once this controller is gone.
    template <typename F> auto guarded(F task);

    State state_;
    QList<GoogleCalendarEntry> calendars_;
    QSet<QString> selectedIDs_;
    QList<AgendaEvent> events_;
    QString messageKey_;
    bool loadingCalendars_ = false;
    std::optional<GoogleOAuthConfiguration> configuration_;
    std::unique_ptr<GoogleCalendarClient> service_;
    SignInFactory signInFactory_;
    Parts parts_;
    CalendarDay day_;
    QDateTime nextRefresh_; // invalid: the distant past
    // The running event fetch, 0 when none. The sign-in and disconnect need no handle: the session
    // change that ends them makes their results stale.
    std::uint64_t syncTask_ = 0;
    std::uint64_t lastSyncJob_ = 0;
    // Selected calendars the last answer could not read (deleted or unshared); the status names them.
    QSet<QString> unreadableIDs_;
    // Those the events shown were read without: dropping them from the selection leaves the events right.
    QSet<QString> skippedIDs_;
    std::unique_ptr<GoogleSignIn> browser_;
    std::int64_t session_ = 0;
    bool showsEvents_ = false;
    // The last fetch of the list or the events failed; cleared by a good answer or the user's action.
    bool fetchFailing_ = false;
};

} // namespace pallimar
