/*
 * Holds today's events of the selected Google calendars, together with the state and message that
 * describe the connection. tick() starts a fetch when one is due and synced() takes its answer;
 * calendarsArrived() does the same for the calendar list, which can shrink the selection. Answers
 * arrive later through the event loop, so requests remember the session_ they began in, and event
 * fetches also their job, day and selection; an answer that no longer matches is dropped. An
 * offline copy of the agenda fills in while the keyring is read or the network fails. Events are
 * fetched only once restore() or a sign-in has made the state connected.
 */
#include "google/GoogleCalendarController.h"

#include "core/Log.h"
#include "google/GoogleBrowserAuthorization.h"
#include "google/GoogleCalendarService.h"
#include "google/GoogleKeychainStore.h"
#include "google/GoogleNetworkTransport.h"
#include "l10n/ErrorText.h"
#include "l10n/Translation.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pallimar {
namespace {

using namespace std::chrono_literals;

// The Polish texts double as translation keys. messageKey_ keeps the key and message() translates
// it on reading, so one state can be shown in whichever language the caller passes.
const QString connectedKey = QStringLiteral("Połączono z Google");
const QString noAccountKey = QStringLiteral("Konto Google nie jest połączone.");
const QString finishInBrowserKey = QStringLiteral("Dokończ logowanie w przeglądarce.");
const QString disconnectedKey = QStringLiteral("Konto Google zostało odłączone.");
const QString disconnectedLocallyKey =
    QStringLiteral("Konto odłączono lokalnie. Uprawnienia możesz usunąć również na koncie Google.");
// "%1" is the calendar's title, or the titles of several.
const QString oneUnreadableKey = QStringLiteral("Brak dostępu do kalendarza „%1”. Sprawdź wybór kalendarzy.");
const QString someUnreadableKey = QStringLiteral("Brak dostępu do kalendarzy: %1. Sprawdź wybór kalendarzy.");

// Longer waits than this are the server's to ask for, but a double that large would not convert.
constexpr double longestWaitSeconds = 1e9;

// Code-point order, the order the selection is stored and asked for in.
QStringList sortedIDs(const QSet<QString>& ids) {
    // A QSet has no dependable order, so the list is sorted to give equal selections equal lists.
    // UTF-8 bytes sort by code point, which UTF-16 units do not: U+1F600 starts with the unit D83D
    // and would come before U+FF5E, while its first UTF-8 byte F0 puts it after EF.
    QStringList list(ids.begin(), ids.end());
    std::ranges::sort(list, {}, [](const QString& id) { return id.toUtf8(); });
    return list;
}

QSet<QString> idsOf(const QList<GoogleCalendarEntry>& entries) {
    QSet<QString> ids;
    for (const GoogleCalendarEntry& entry : entries)
        ids.insert(entry.id);
    return ids;
}

// The selection before the user has chosen: the primary calendars, else the first one listed.
QSet<QString> defaultSelection(const QList<GoogleCalendarEntry>& entries) {
    // An entry without a primary flag counts as not primary. With a and b listed and neither
    // primary the result is {a}; an empty list gives an empty selection, for which tick() fetches
    // nothing.
    QSet<QString> ids;
    for (const GoogleCalendarEntry& entry : entries)
        if (entry.primary.value_or(false))
            ids.insert(entry.id);
    if (ids.isEmpty() && !entries.isEmpty())
        ids.insert(entries.first().id);
    return ids;
}

// How long a failed event fetch waits: five minutes, or longer when the server asks for it.
milliseconds retryDelay(const GoogleCalendarError& error) {
    // Only a throttled error can lengthen the wait. With a floor of 300 s, a server asking for 120
    // s still gets 300 s, and one asking for 900 s gets 900,000 ms.
    const double floor = std::chrono::duration<double>(GoogleCalendarController::failureDelay).count();
    if (error.kind() != GoogleCalendarError::throttled || error.seconds() < floor)
        return GoogleCalendarController::failureDelay;
    return milliseconds(std::llround(std::min(error.seconds(), longestWaitSeconds) * 1000));
}

} // namespace

std::unique_ptr<GoogleCalendarController>
GoogleCalendarController::create(const QString& bundleIdentifier,
                                 std::optional<GoogleOAuthConfiguration> configuration, Parts parts,
                                 UrlOpener& browser, GoogleEndpoints endpoints) {
    // Stays null without a desktop configuration, and the constructor turns a null service into
    // the unconfigured state.
    std::unique_ptr<GoogleCalendarClient> service;
    if (configuration && configuration->hasDesktopConfiguration())
        service = std::make_unique<GoogleCalendarService>(
            *configuration,
            std::make_unique<GoogleKeychainStore>(bundleIdentifier, configuration->clientID, parts.scheduler),
            std::make_unique<GoogleNetworkTransport>(parts.scheduler, parts.clock), parts.clock,
            std::move(endpoints));
    // The factory keeps references to the scheduler and the browser opener, so both must outlive
    // the controller.
    Scheduler& scheduler = parts.scheduler;
    SignInFactory signIn = [&scheduler, &browser] {
        return std::make_unique<GoogleBrowserAuthorization>(scheduler, browser);
    };
    return std::make_unique<GoogleCalendarController>(std::move(configuration), std::move(service),
                                                      std::move(signIn), parts);
}

// Members are initialized in the order of their declaration. state_ tests the parameter `service`,
// so it must be declared before service_, whose initializer empties that parameter.
GoogleCalendarController::GoogleCalendarController(std::optional<GoogleOAuthConfiguration> configuration,
                                                   std::unique_ptr<GoogleCalendarClient> service,
                                                   SignInFactory signIn, Parts parts)
    : state_(service ? State::restoring : State::unconfigured)
    , configuration_(std::move(configuration))
    , service_(std::move(service))
    , signInFactory_(std::move(signIn))
    , parts_(parts)
    , day_(CalendarDay::today(parts.clock)) {
    // The saved selection is needed before the calendar list arrives, because the offline agenda
    // is looked up by it. IDs that are no longer listed are dropped later, in calendarsArrived().
    const QStringList saved =
        parts_.store.stringList(QString::fromLatin1(selectionKey)).value_or(QStringList());
    selectedIDs_ = QSet<QString>(saved.begin(), saved.end());
}

GoogleCalendarController::~GoogleCalendarController() = default;

// Wraps a callback so that it does nothing once the controller is destroyed. Tasks capture a bare
// `this`, so a callback handed to the service or the browser flow needs this wrapper if it touches
// the controller.
template <typename F> auto GoogleCalendarController::guarded(F task) {
    return [alive = QPointer<QObject>(this), task = std::move(task)](auto&&... arguments) {
        if (alive)
            task(std::forward<decltype(arguments)>(arguments)...);
    };
}

void GoogleCalendarController::notify() {
    if (onChange)
        onChange();
}

void GoogleCalendarController::show(const GoogleCalendarError& error) {
    messageKey_ = error.messageKey();
    notify();
}

void GoogleCalendarController::showReadStatus() {
    if (unreadableIDs_.isEmpty())
        messageKey_ = connectedKey;
    else
        messageKey_ = unreadableIDs_.size() == 1 ? oneUnreadableKey : someUnreadableKey;
    notify();
}

// True only when the unreadable set is non-empty and differs from the last one: {} to {a} is true,
// {a} again is false, {a} to {} is false. Callers reload the calendar list on true, so a calendar
// that stays unreadable does not cause a reload after every fetch.
bool GoogleCalendarController::noteUnreadable(const QSet<QString>& ids) {
    return std::exchange(unreadableIDs_, ids) != ids && !ids.isEmpty();
}

// Listed calendars give their titles in list order; IDs without an entry follow as they are,
// sorted. If a is listed as "Work" and b is not listed, the result is "Work", "b".
QStringList GoogleCalendarController::unreadableTitles() const {
    QStringList titles;
    QSet<QString> unlisted = unreadableIDs_;
    for (const GoogleCalendarEntry& entry : calendars_)
        if (unlisted.remove(entry.id))
            titles.append(entry.title());
    return titles + sortedIDs(unlisted);
}

QString GoogleCalendarController::message(const QString& language) const {
    // The titles go in after translation, since the key with its "%1" is what the translation is
    // looked up by.
    QString text = pallimar::tr(messageKey_, language);
    if (messageKey_ == oneUnreadableKey || messageKey_ == someUnreadableKey)
        text.replace(QStringLiteral("%1"), unreadableTitles().join(QStringLiteral(", ")));
    return text;
}

SourceState GoogleCalendarController::sourceState() const {
    // A failure outranks the state, so a connection that an error has just ended still reports
    // failing and not unused.
    if (fetchFailing_)
        return SourceState::failing;
    return state_ == State::connected && !selectedIDs_.isEmpty() ? SourceState::working : SourceState::unused;
}

void GoogleCalendarController::restore() {
    if (!service_) {
        forgetOfflineAgenda();
        return show(GoogleCalendarError::notConfigured);
    }
    // The keyring may take its time (an unlock prompt); the day's saved agenda shows meanwhile.
    useOfflineAgenda();
    if (!events_.isEmpty())
        notify();
    // A cancel or disconnect while the keyring is being read raises session_, and this answer must
    // not set the state back afterwards.
    const std::int64_t session = session_;
    service_->hasConnection(guarded([this, session](const GoogleResult<bool>& found) {
        if (session != session_)
            return;
        // A failed lookup does not prove that the credentials are gone, so the events leave the
        // screen but the offline copy stays stored. Only a definite "none found" below removes it.
        if (!found) {
            state_ = State::disconnected;
            events_.clear();
            return show(found.error());
        }
        if (!*found) {
            events_.clear();
            forgetOfflineAgenda();
        }
        state_ = *found ? State::connected : State::disconnected;
        messageKey_ = *found ? connectedKey : noAccountKey;
        notify();
        if (*found)
            reloadCalendars(guarded([this] { tick(showsEvents_, true); }));
    }));
}

// `done` runs whether or not a list was loaded: at once when there is nothing to start, otherwise
// after the answer, even a failed or outdated one. Callers must therefore not take it as a sign of
// success.
void GoogleCalendarController::reloadCalendars(std::function<void()> done) {
    if (state_ != State::connected || loadingCalendars_ || !service_) {
        if (done)
            done();
        return;
    }
    const std::int64_t session = session_;
    loadingCalendars_ = true;
    notify();
    service_->calendars(
        guarded([this, session, done](const GoogleResult<QList<GoogleCalendarEntry>>& result) {
            calendarsArrived(session, result);
            if (done)
                done();
        }));
}

void GoogleCalendarController::calendarsArrived(std::int64_t session,
                                                const GoogleResult<QList<GoogleCalendarEntry>>& result) {
    // loadingCalendars_ is left alone here: whatever raised session_ has already reset it, and a
    // newer load may be running by now.
    if (session != session_)
        return;
    if (!result) {
        loadingCalendars_ = false;
        fetchFailing_ = true;
        endConnectionFor(result.error());
        return show(result.error());
    }
    if (state_ != State::connected)
        return;
    calendars_ = *result;
    const QSet<QString> previous = selectedIDs_;
    // The presence of the stored key, not the size of the selection, tells a user's choice from
    // none. A stored choice is only narrowed to the calendars still listed. The default is stored
    // below too, so from then on it is treated like a choice.
    if (parts_.store.contains(QString::fromLatin1(selectionKey)))
        selectedIDs_.intersect(idsOf(calendars_));
    else
        selectedIDs_ = defaultSelection(calendars_);
    storeSelection();
    unreadableIDs_.intersect(selectedIDs_);
    if (selectedIDs_ != previous) {
        // Calendars that the last fetch could not read added nothing: without them the events stay.
        if (previous.contains(selectedIDs_) && skippedIDs_.contains(previous - selectedIDs_)) {
            skippedIDs_.intersect(selectedIDs_);
            // The offline copy is keyed by the selection, so it is saved again under the smaller
            // one. Going from {a, b, c} to {a, b} comes here if c was skipped; if c had been read,
            // its events could be in events_ and everything is reset instead.
            saveOfflineAgenda();
        } else {
            resetEvents();
        }
    }
    loadingCalendars_ = false;
    showReadStatus();
}

void GoogleCalendarController::tick(bool enabled, bool force) {
    showsEvents_ = enabled;
    // Titles the wallpaper does not show are not kept on disk either.
    if (!enabled)
        forgetOfflineAgenda();
    // The day moves on whether or not events are shown, so they never outlive their day.
    if (const CalendarDay today = CalendarDay::today(parts_.clock); today != day_) {
        // day_ changes first because resetEvents() checks the offline copy against a key built
        // from it.
        day_ = today;
        resetEvents();
        notify();
    }
    // One fetch runs at a time, and `force` does not override that; it only skips the wait checked
    // next.
    if (!enabled || state_ != State::connected || !service_ || syncTask_)
        return;
    // An invalid nextRefresh_ means a fetch is due now, which is how resetEvents() asks for one.
    if (!force && nextRefresh_.isValid() && parts_.clock.now() < nextRefresh_)
        return;
    if (selectedIDs_.isEmpty()) {
        if (!events_.isEmpty()) {
            events_.clear();
            notify();
        }
        return;
    }
    startSync();
}

void GoogleCalendarController::startSync() {
    // syncTask_ holds the number of the running job, or 0 when there is none. A new number for
    // each fetch lets synced() tell a cancelled job from the one that replaced it.
    const std::uint64_t job = ++lastSyncJob_;
    syncTask_ = job;
    const std::int64_t session = session_;
    const CalendarDay day = day_;
    const QSet<QString> ids = selectedIDs_;
    service_->events(sortedIDs(ids), day,
                     guarded([this, job, session, day, ids](const GoogleResult<GoogleAgenda>& result) {
                         synced(job, session, day, ids, result);
                     }));
}

void GoogleCalendarController::synced(std::uint64_t job, std::int64_t session, const CalendarDay& day,
                                      const QSet<QString>& ids, const GoogleResult<GoogleAgenda>& result) {
    if (job != syncTask_) // cancelled
        return;
    // The job is over whatever becomes of its result, so the next tick may start another.
    syncTask_ = 0;
    // cancelLogin() and connect() raise session_ without clearing syncTask_, so a fetch from
    // before them passes the job check and is stopped here.
    if (session != session_ || day != day_ || ids != selectedIDs_)
        return;
    // A failed list load can end the connection while the fetch runs, without a new session. Its
    // events must not reappear under a disconnected account.
    if (result && state_ != State::connected)
        return;
    if (result) {
        // Midnight passed while the request ran: these are yesterday's events.
        if (CalendarDay::today(parts_.clock) != day)
            return tick(showsEvents_, true);
        events_ = result->events;
        fetchFailing_ = false;
        skippedIDs_ = QSet<QString>(result->unreadable.begin(), result->unreadable.end());
        nextRefresh_ = parts_.clock.now().addMSecs(refreshInterval.count());
        saveOfflineAgenda();
        // This must come before showReadStatus(), which builds its message from the set stored
        // here. The list is reloaded last, because a calendar that has just become unreadable may
        // be gone from it.
        const bool listToCheck = noteUnreadable(skippedIDs_);
        showReadStatus();
        if (listToCheck)
            reloadCalendars();
        return;
    }
    const GoogleCalendarError& error = result.error();
    fetchFailing_ = true;
    // Credential errors clear the events; after other errors they stay on screen. A network error
    // also brings in the offline copy, but only when there are no events to keep.
    endConnectionFor(error);
    if (error == GoogleCalendarError::network)
        useOfflineAgenda();
    nextRefresh_ = parts_.clock.now().addMSecs(retryDelay(error).count());
    if (error != GoogleCalendarError::forbidden)
        return show(error);
    // Not one selected calendar could be read.
    const bool listToCheck = noteUnreadable(ids);
    showReadStatus();
    if (listToCheck)
        reloadCalendars();
}

// Only a rejected client or lost credentials end the connection; other errors leave state and
// events as they are. The unconfigured state also blocks connect(), which starts only from
// disconnected. Callers notify afterwards.
void GoogleCalendarController::endConnectionFor(const GoogleCalendarError& error) {
    switch (error.kind()) {
    case GoogleCalendarError::invalidClient:
        state_ = State::unconfigured;
        break;
    case GoogleCalendarError::notConnected:
    case GoogleCalendarError::reconnect:
        state_ = State::disconnected;
        break;
    default:
        return;
    }
    events_.clear();
    forgetOfflineAgenda();
}

// A saved agenda belongs to one client ID, selection and day. There is no key while nothing is
// selected, and saveOfflineAgenda() then removes the stored copy.
std::optional<OfflineAgendaKey> GoogleCalendarController::offlineKey() const {
    if (!parts_.offlineAgenda || !configuration_ || selectedIDs_.isEmpty())
        return std::nullopt;
    return OfflineAgendaKey{configuration_->clientID, sortedIDs(selectedIDs_), day_};
}

void GoogleCalendarController::useOfflineAgenda() {
    // Events already held are at least as fresh as the saved ones, so they are never replaced from
    // the copy.
    if (!events_.isEmpty())
        return;
    if (auto saved = usableOfflineAgenda())
        events_ = std::move(*saved);
}

// Looking up also cleans up: when nothing loads for the current key, the stored copy is removed.
std::optional<QList<AgendaEvent>> GoogleCalendarController::usableOfflineAgenda() {
    if (!parts_.offlineAgenda)
        return std::nullopt;
    const auto key = offlineKey();
    auto saved = key ? parts_.offlineAgenda->load(*key) : std::nullopt;
    if (!saved)
        forgetOfflineAgenda();
    return saved;
}

void GoogleCalendarController::saveOfflineAgenda() {
    // A key exists only when parts_.offlineAgenda is set, so the pointer needs no check of its
    // own.
    const auto key = offlineKey();
    if (key && showsEvents_)
        parts_.offlineAgenda->save(*key, events_);
    else
        forgetOfflineAgenda();
}

// Called after the day or selection has changed. The loaded agenda is ignored here; the call is
// made for its removal of a copy that no longer fits.
void GoogleCalendarController::dropUnusableOfflineAgenda() {
    if (showsEvents_)
        usableOfflineAgenda();
    else
        forgetOfflineAgenda();
}

void GoogleCalendarController::forgetOfflineAgenda() {
    if (parts_.offlineAgenda)
        parts_.offlineAgenda->remove();
}

void GoogleCalendarController::connect(const QString& language) {
    if (!configuration_ || !service_)
        return show(GoogleCalendarError::notConfigured);
    // A second call while a sign-in is running is ignored, so it cannot replace the flow in
    // browser_.
    if (state_ != State::disconnected)
        return;
    loadingCalendars_ = false;
    const std::int64_t session = ++session_;
    fetchFailing_ = false;
    state_ = State::connecting;
    messageKey_ = finishInBrowserKey;
    events_.clear();
    // A flow object serves a single sign-in, so each attempt gets a new one.
    browser_ = signInFactory_();
    browser_->start(*configuration_, language,
                    guarded([this, session](const GoogleResult<GoogleAuthorization>& authorization) {
                        if (session != session_)
                            return;
                        if (!authorization)
                            return signInFailed(authorization.error());
                        // Exchanging the code takes time as well, so signedIn() checks the session
                        // once more in case the user cancelled in between.
                        service_->authorize(*authorization,
                                            guarded([this, session](const GoogleResult<void>& stored) {
                                                signedIn(session, stored);
                                            }));
                    }));
    notify();
}

void GoogleCalendarController::signedIn(std::int64_t session, const GoogleResult<void>& result) {
    if (session != session_)
        return;
    if (!result)
        return signInFailed(result.error());
    dropBrowser();
    state_ = State::connected;
    messageKey_ = connectedKey;
    // A new account chooses its default calendars at the list fetch that follows.
    selectedIDs_.clear();
    unreadableIDs_.clear();
    // The key is removed, not overwritten with an empty list, because calendarsArrived() picks the
    // defaults only when the key is absent.
    removeSelection();
    forgetOfflineAgenda();
    notify();
    reloadCalendars(guarded([this] { tick(showsEvents_, true); }));
}

void GoogleCalendarController::signInFailed(const GoogleCalendarError& error) {
    dropBrowser();
    state_ = error == GoogleCalendarError::invalidClient ? State::unconfigured : State::disconnected;
    show(error);
}

void GoogleCalendarController::cancelLogin() {
    loadingCalendars_ = false;
    // Raised before the flow is dropped: cancelling makes the flow report `cancelled` later, and
    // that report must find an outdated session so that it does not reach signInFailed().
    ++session_;
    dropBrowser();
    state_ = State::disconnected;
    show(GoogleCalendarError::cancelled);
    // The sign-in may have stored tokens just before the cancel; they must not outlive it.
    if (service_)
        service_->disconnect([](const GoogleResult<void>&) {});
}

void GoogleCalendarController::disconnect() {
    if (!service_)
        return;
    loadingCalendars_ = false;
    const std::int64_t session = ++session_;
    // Disowns a running fetch; its answer will no longer match and cannot bring the events back.
    syncTask_ = 0;
    fetchFailing_ = false;
    dropBrowser();
    events_.clear();
    calendars_.clear();
    selectedIDs_.clear();
    unreadableIDs_.clear();
    state_ = State::disconnected;
    messageKey_ = disconnectedKey;
    removeSelection();
    forgetOfflineAgenda();
    notify();
    // The account already counts as disconnected; only the message waits for the revocation. If
    // that fails, the text points to the Google account, unless a new session has begun by then.
    service_->disconnect(guarded([this, session](const GoogleResult<void>& revoked) {
        if (revoked || session != session_)
            return;
        messageKey_ = disconnectedLocallyKey;
        notify();
    }));
}

void GoogleCalendarController::select(const QSet<QString>& calendarIDs) {
    selectedIDs_ = calendarIDs;
    // IDs missing from the loaded list are dropped: choosing {a, x} with a and b listed stores
    // {a}.
    selectedIDs_.intersect(idsOf(calendars_));
    storeSelection();
    // A list answer still on its way belongs to the old selection and is dropped by this. It will
    // then not reset loadingCalendars_, so that happens here.
    ++session_;
    loadingCalendars_ = false;
    fetchFailing_ = false;
    resetEvents();
    notify();
    tick(showsEvents_, true);
}

// Set day_ and selectedIDs_ before calling this, as the offline copy is checked against both.
// Clearing syncTask_ makes a running fetch's answer go unused, and the invalid nextRefresh_ lets
// the next tick fetch without waiting.
void GoogleCalendarController::resetEvents() {
    syncTask_ = 0;
    events_.clear();
    skippedIDs_.clear();
    nextRefresh_ = QDateTime();
    dropUnusableOfflineAgenda();
}

void GoogleCalendarController::dropBrowser() {
    if (!browser_)
        return;
    // The move below leaves browser_ null, so dropping twice does nothing the second time. The
    // scheduled task has an empty body and exists to own the flow until it has run; the shared_ptr
    // keeps the lambda copyable.
    browser_->cancel();
    // The flow may be the one reporting right now; it goes once its report has returned.
    parts_.scheduler.schedule(0ms, this, [flow = std::shared_ptr<GoogleSignIn>(std::move(browser_))] {});
}

// A failed save is only logged. The selection in memory still applies for this run.
void GoogleCalendarController::storeSelection() {
    if (const Status saved =
            parts_.store.setStringList(QString::fromLatin1(selectionKey), sortedIDs(selectedIDs_));
        !saved)
        logLine(QStringLiteral("calendar selection not saved: ") + logText(saved.error()));
}

void GoogleCalendarController::removeSelection() {
    if (const Status removed = parts_.store.remove(QString::fromLatin1(selectionKey)); !removed)
        logLine(QStringLiteral("calendar selection not removed: ") + logText(removed.error()));
}

} // namespace pallimar
