/*
 * Reads calendars and events with a bearer token that is loaded from the store, refreshed when it
 * runs short and replaced once after a 401. A read goes down from calendars() or events() through
 * readPages(), get(), accessToken() and send(), and its answer climbs back through the
 * completions. The operations share credentials_, refreshTask_ and revision_: reads and sign-ins
 * note the revision at their start and end in cancelled when it has moved by the time an answer
 * comes. credentials_ says nothing until load() has succeeded or a sign-in has set it, so the
 * token and connection operations go through load() first.
 */
#include "google/GoogleCalendarService.h"

#include "core/Log.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace pallimar {

namespace {

using namespace std::chrono_literals;

// A token with this little time left is refreshed before use.
constexpr qint64 expiryMarginMs = 60'000;
// Page tokens one listing may follow: 101 pages in all.
constexpr qsizetype maximumPageTokens = 100;
// Caps a token lifetime so an absurd "expires_in" cannot overflow the expiry time.
constexpr double longestLifetimeSeconds = 1e9;

// Page size of the calendar list, as text because query values are strings; over 101 pages that
// makes at most 25,250 entries.
const QString maxResults = QStringLiteral("250");

// A calendar identifier as one path segment: "@", "#" and "/" must not reach the URL as they are.
QString pathSegment(const QString& text) {
    // Percent-encoding leaves plain ASCII, so the Latin-1 conversion loses nothing: "a/b@c"
    // becomes "a%2Fb%40c".
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

// Base and path are joined as bytes that are already encoded, so a "%2F" from pathSegment() is not
// encoded a second time. No slash is put between them; one of the two has to bring it.
QUrl apiURL(const QUrl& base, const QString& path, const GoogleCalendarService::Query& query) {
    QByteArray url = base.toEncoded() + path.toUtf8();
    if (!query.isEmpty())
        url += '?' + googleQuery(query);
    // Strict parsing makes a badly encoded URL invalid, where the tolerant mode would quietly
    // repair it into another address.
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

// What a 403 means: quota first, then a switched-off API, else no access to the calendar.
GoogleCalendarError forbiddenReason(const GoogleHTTPResponse& response) {
    // A body that is not JSON, or has no "error" object, turns into empty objects and arrays here;
    // no reason is then found and the result is forbidden.
    const QJsonObject error =
        QJsonDocument::fromJson(response.data).object().value(QLatin1String("error")).toObject();
    // Reasons may stand in "errors" or in "details", so both lists are searched as one.
    QJsonArray entries = error.value(QLatin1String("errors")).toArray();
    for (const QJsonValue& detail : error.value(QLatin1String("details")).toArray())
        entries.append(detail);
    QStringList reasons;
    for (const QJsonValue& entry : entries)
        if (const QJsonValue reason = entry.toObject().value(QLatin1String("reason")); reason.isString())
            reasons.append(reason.toString());
    const auto anyOf = [&reasons](std::initializer_list<const char*> wanted) {
        return std::ranges::any_of(wanted,
                                   [&reasons](const char* w) { return reasons.contains(QLatin1String(w)); });
    };
    // A body that names both "quotaExceeded" and "SERVICE_DISABLED" therefore counts as throttled.
    if (anyOf({"rateLimitExceeded", "userRateLimitExceeded", "quotaExceeded"}))
        return GoogleCalendarError::throttledAfter(response.retryAfter);
    if (anyOf({"accessNotConfigured", "SERVICE_DISABLED"}))
        return GoogleCalendarError::apiDisabled;
    // Unlike the two results above, this one lets readNextCalendar() go on with the other
    // calendars.
    return GoogleCalendarError::forbidden;
}

// Primary calendar first, then by title as the user's language orders it, ignoring case.
void sortCalendars(QList<GoogleCalendarEntry>& entries) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Titles that differ only in case may compare as equal; the stable sort then keeps them in the
    // order received.
    std::ranges::stable_sort(entries,
                             [&collator](const GoogleCalendarEntry& a, const GoogleCalendarEntry& b) {
                                 const bool aPrimary = a.primary.value_or(false);
                                 const bool bPrimary = b.primary.value_or(false);
                                 if (aPrimary != bPrimary)
                                     return aPrimary;
                                 return collator.compare(a.title(), b.title()) < 0;
                             });
}

} // namespace

// One token request shared by everyone who needs a fresh token while it runs. Until the answer
// arrives refreshTask_ is its owner and the request's callback holds it weakly, so resetting
// refreshTask_ destroys the context and ends the request.
struct GoogleCalendarService::RefreshTask {
    std::int64_t revision = 0;
    // Destroying it abandons the token request.
    QObject context;
    // Completions of accessToken() calls. The list is emptied before it is run, so each is called
    // once.
    QList<Completion<QString>> waiters;
};

// The state of one events() call, handed from calendar to calendar by shared pointer. events()
// fills the fields by position, so their order matters.
struct GoogleCalendarService::EventsListing {
    QStringList calendarIDs;
    // Index of the next calendar to read; equal to the number of identifiers when the listing is
    // finished.
    qsizetype next = 0;
    CalendarDay day;
    GoogleAgenda agenda;
    Completion<GoogleAgenda> done;
};

// Neither the store nor the network is touched here; the first operation does that. The clock is
// kept by reference and must outlive the service.
GoogleCalendarService::GoogleCalendarService(GoogleOAuthConfiguration configuration,
                                             std::unique_ptr<GoogleTokenStore> store,
                                             std::unique_ptr<GoogleHTTPTransport> transport,
                                             const Clock& clock, GoogleEndpoints endpoints)
    : configuration_(std::move(configuration))
    , store_(std::move(store))
    , transport_(std::move(transport))
    , clock_(clock)
    , endpoints_(std::move(endpoints))
    , alive_(std::make_unique<QObject>()) {}

// alive_ is declared last and so destroyed first: pending completions lose their context while the
// store and the transport still exist.
GoogleCalendarService::~GoogleCalendarService() = default;

// The pointer check covers a call made after alive_ is gone, and the queued connection drops a
// call whose context dies before the event loop reaches it. Public operations wrap the caller's
// completion once, at the outside, so the steps within can call each other directly.
template <typename T> GoogleCalendarService::Completion<T> GoogleCalendarService::later(Completion<T> done) {
    return [context = QPointer<QObject>(alive_.get()), done = std::move(done)](GoogleResult<T> result) {
        if (context)
            QMetaObject::invokeMethod(
                context, [done, result] { done(result); }, Qt::QueuedConnection);
    };
}

// Fills credentials_ from the store. A failure leaves loaded_ false, so the next operation asks
// the store again. The completion may run before this returns, which is why the public operations
// defer theirs with later().
void GoogleCalendarService::load(Completion<void> done) {
    if (loaded_)
        return done({});
    store_->load([this, done](GoogleResult<std::optional<GoogleCredentials>> stored) {
        if (!stored)
            return done(googleFailure(stored.error()));
        // Another load, or a sign-in, may have finished while this one waited; memory then already
        // holds the newer state.
        if (!loaded_) {
            // Credentials of another client are ignored, not deleted.
            if (*stored && (*stored)->clientID == configuration_.clientID)
                credentials_ = **stored;
            // Set also when the store held nothing or another client's item: credentials_ then
            // stays empty, which means not connected, and the store is not read again.
            loaded_ = true;
        }
        done({});
    });
}

void GoogleCalendarService::hasConnection(Completion<bool> done) {
    load([this, done = later(std::move(done))](GoogleResult<void> loaded) {
        if (!loaded)
            return done(googleFailure(loaded.error()));
        // Answered from memory without asking Google, so true does not promise that the refresh
        // token is still accepted.
        done(credentials_ && !credentials_->refreshToken.isEmpty());
    });
}

GoogleCredentials GoogleCalendarService::credentialsFrom(const GoogleTokenResponse& answer,
                                                         const QString& refreshToken) const {
    // A missing lifetime counts as 0, so the token is already due and the next accessToken()
    // refreshes it. The cap gives at most 1e12 milliseconds, which fits a qint64. With 3599
    // seconds the token is used for 3539 and refreshed once 60 are left.
    const double lifetime = std::min(answer.expiresIn.value_or(0), longestLifetimeSeconds);
    return GoogleCredentials{configuration_.clientID, answer.accessToken.value_or(QString()), refreshToken,
                             clock_.now().addMSecs(static_cast<qint64>(lifetime * 1000))};
}

// Until the new credentials are saved nothing of the present connection changes, so a failed or
// abandoned sign-in leaves it working.
void GoogleCalendarService::authorize(const GoogleAuthorization& authorization, Completion<void> done) {
    done = later(std::move(done));
    if (!configuration_.isValid())
        return done(googleFailure(GoogleCalendarError::notConfigured));
    // Noted before the exchange, so that a disconnect or another sign-in finished in the meantime
    // shows up in the two comparisons below.
    const std::int64_t start = revision_;
    googleTokenRequest(googleCodeExchangeFields(configuration_, authorization), *transport_, endpoints_.token,
                       alive_.get(), [this, start, done](GoogleResult<GoogleTokenResponse> answer) {
                           if (!answer)
                               return done(googleFailure(answer.error()));
                           if (revision_ != start)
                               return done(googleFailure(GoogleCalendarError::cancelled));
                           // Without a refresh token the connection would end with its first
                           // access token, so such an answer is not stored.
                           if (!answer->refreshToken || answer->refreshToken->isEmpty())
                               return done(googleFailure(GoogleCalendarError::reconnect));
                           const GoogleCredentials fresh = credentialsFrom(*answer, *answer->refreshToken);
                           store_->save(fresh, [this, start, fresh, done](GoogleResult<void> saved) {
                               if (!saved)
                                   return done(googleFailure(saved.error()));
                               // A disconnect while saving removes the item after this save; keep memory in
                               // step.
                               if (revision_ != start)
                                   return done(googleFailure(GoogleCalendarError::cancelled));
                               // Reads still under way with the old account's token now end in
                               // cancelled instead of delivering its data.
                               ++revision_;
                               // A refresh still running belongs to the previous connection's refresh token.
                               cancelRefresh();
                               credentials_ = fresh;
                               // Sign-in does not call load(), so this keeps a load still waiting
                               // for the store from putting older credentials over the new ones.
                               loaded_ = true;
                               done({});
                           });
                       });
}

// Hands out the token in memory or waits for a refresh. `force` skips the lifetime check, for a
// token that Google has refused although its time is not up.
void GoogleCalendarService::accessToken(bool force, Completion<QString> done) {
    load([this, force, done](GoogleResult<void> loaded) {
        if (!loaded)
            return done(googleFailure(loaded.error()));
        if (!credentials_)
            return done(googleFailure(GoogleCalendarError::notConnected));
        // With exactly 60,000 ms left the token is refreshed; with 60,001 it is still used.
        if (!force && clock_.now().msecsTo(credentials_->expiresAt) > expiryMarginMs)
            return done(credentials_->accessToken);
        // Callers that arrive during a refresh, forced ones included, join it instead of sending a
        // second request.
        if (!refreshTask_)
            startRefresh();
        // Joining after the request is sent relies on its answer coming later than the return of
        // startRefresh().
        refreshTask_->waiters.append(done);
    });
}

// Needs credentials_ to be set and no refresh to be running; accessToken() checks both. The
// request hangs on the task's own context rather than alive_, so cancelRefresh() can end it
// without touching other requests.
void GoogleCalendarService::startRefresh() {
    auto task = std::make_shared<RefreshTask>();
    task->revision = revision_;
    refreshTask_ = task;
    googleTokenRequest(googleRefreshFields(configuration_, credentials_->refreshToken), *transport_,
                       endpoints_.token, &task->context,
                       [this, weak = std::weak_ptr(task)](GoogleResult<GoogleTokenResponse> answer) {
                           if (const auto task = weak.lock())
                               refreshed(task, answer);
                       });
}

void GoogleCalendarService::refreshed(const std::shared_ptr<RefreshTask>& task,
                                      const GoogleResult<GoogleTokenResponse>& answer) {
    // Every change of revision drops the refresh, so a task still in place belongs to this connection.
    if (refreshTask_ != task)
        return;
    if (!answer)
        return endRefresh(task, googleFailure(answer.error()));
    // The answer may leave out the refresh token; the present one then stays in use.
    const GoogleCredentials fresh =
        credentialsFrom(*answer, answer->refreshToken.value_or(credentials_->refreshToken));
    // refreshTask_ stays in place during the save, so callers arriving now wait for this token
    // too. The revision is left alone, because the connection is the same and its running reads
    // must go on.
    store_->save(fresh, [this, task, fresh](GoogleResult<void> saved) {
        if (refreshTask_ != task) // disconnected while saving; the waiters already know
            return;
        // A locked or closed keyring must not cost the reads their token: refreshing again would only
        // fail the same way and ask to unlock once more. The next refresh tries to save again.
        if (!saved && !std::exchange(unsavedReported_, true))
            logLine(QStringLiteral("the keyring refused the refreshed sign-in (%1); it is kept in memory")
                        .arg(saved.error().name()));
        // A later refusal is then logged again.
        if (saved)
            unsavedReported_ = false;
        credentials_ = fresh;
        endRefresh(task, fresh.accessToken);
    });
}

// Ends the refresh for its waiters, with a token or an error. `task` must be the caller's own
// pointer, not refreshTask_, because it is still used after the reset.
void GoogleCalendarService::endRefresh(const std::shared_ptr<RefreshTask>& task,
                                       const GoogleResult<QString>& result) {
    // Cleared before the waiters run, so one that needs another token starts a new refresh instead
    // of joining a finished one.
    refreshTask_.reset();
    // Other errors, such as a failed transfer, keep the credentials, and the next call tries to
    // refresh again.
    if (!result && result.error() == GoogleCalendarError::reconnect) {
        // Google refused the refresh token: the connection is gone for good.
        credentials_.reset();
        // The waiters below still get reconnect, since they look at the token's error first; reads
        // already sent end in cancelled.
        ++revision_;
        store_->remove([](GoogleResult<void>) {});
    }
    for (const auto& waiter : std::exchange(task->waiters, {}))
        waiter(result);
}

void GoogleCalendarService::cancelRefresh() {
    if (!refreshTask_)
        return;
    // Taken out first, because the reset may destroy the task and its list.
    const auto waiters = std::exchange(refreshTask_->waiters, {});
    refreshTask_.reset();
    // Deferred because authorize() and disconnect() are still in the middle of changing
    // credentials_; a waiter run here could start a new read from the old ones.
    for (const auto& waiter : waiters)
        later(waiter)(googleFailure(GoogleCalendarError::cancelled));
}

void GoogleCalendarService::get(const QString& path, const Query& query, Completion<QByteArray> done) {
    // Noted before the token is asked for, so send() also catches a connection that changed during
    // a refresh.
    const std::int64_t start = revision_;
    const QUrl url = apiURL(endpoints_.api, path, query);
    accessToken(false, [this, url, start, done](GoogleResult<QString> token) {
        if (!token)
            return done(googleFailure(token.error()));
        send(url, *token, start, true, done);
    });
}

// Sends one GET and turns its status into data or an error. A read makes at most two requests: the
// first, and one more after a 401.
void GoogleCalendarService::send(const QUrl& url, const QString& token, std::int64_t start, bool retryAllowed,
                                 Completion<QByteArray> done) {
    // Keeps a request of the old connection from going out after the wait for a token.
    if (revision_ != start)
        return done(googleFailure(GoogleCalendarError::cancelled));
    GoogleHTTPRequest request{
        .method = "GET",
        .url = url,
        .headers = {{"Authorization", "Bearer " + token.toUtf8()}},
        .body = {},
        .timeout = 60s,
    };
    transport_->send(request, alive_.get(),
                     [this, url, start, retryAllowed, done](GoogleResult<GoogleHTTPResponse> response) {
                         if (!response)
                             return done(googleFailure(response.error()));
                         if (revision_ != start)
                             return done(googleFailure(GoogleCalendarError::cancelled));
                         const int status = response->status;
                         if (status == 200)
                             return done(response->data);
                         // The token can be refused before its time, so a refresh is forced once.
                         // The second send gets false for retryAllowed, which stops a loop of 401
                         // answers.
                         if (status == 401 && retryAllowed)
                             return accessToken(true, [this, url, start, done](GoogleResult<QString> token) {
                                 if (!token)
                                     return done(googleFailure(token.error()));
                                 send(url, *token, start, false, done);
                             });
                         // Even the fresh token was refused. This only reports it; the stored
                         // credentials stay.
                         if (status == 401)
                             return done(googleFailure(GoogleCalendarError::reconnect));
                         // Not repeated here: the caller gets the server's waiting time along with
                         // the error.
                         if (status == 429 || status >= 500)
                             return done(
                                 googleFailure(GoogleCalendarError::throttledAfter(response->retryAfter)));
                         if (status == 403)
                             return done(googleFailure(forbiddenReason(*response)));
                         // Same result as for a calendar without access, so that events() can skip
                         // a deleted one.
                         if (status == 404)
                             return done(googleFailure(GoogleCalendarError::forbidden));
                         // Other statuses end here, 204 and 400 among them.
                         done(googleFailure(GoogleCalendarError::invalidResponse));
                     });
}

// Follows the page tokens and calls `done` once, with the items of all pages in order or with the
// first failure; pages already read are then dropped.
template <typename Item>
void GoogleCalendarService::readPages(
    const QString& path, const Query& query,
    std::function<std::optional<GooglePage<Item>>(const QByteArray&)> decode, Completion<QList<Item>> done) {
    struct Listing {
        QList<Item> items;
        QSet<QString> seen;
    };
    auto listing = std::make_shared<Listing>();
    // Each page asks for the next one; the shared reader keeps itself alive only through the
    // completion in flight.
    auto readPage = std::make_shared<std::function<void(const Query&)>>();
    *readPage = [this, path, query, decode, done, listing,
                 weakRead = std::weak_ptr(readPage)](const Query& pageQuery) {
        get(path, pageQuery,
            [query, decode, done, listing, read = weakRead.lock()](GoogleResult<QByteArray> body) {
                if (!body)
                    return done(googleFailure(body.error()));
                std::optional<GooglePage<Item>> page = decode(*body);
                if (!page)
                    return done(googleFailure(GoogleCalendarError::invalidResponse));
                listing->items.append(page->items);
                // A missing token marks the last page.
                if (!page->nextPageToken)
                    return done(listing->items);
                const QString& token = *page->nextPageToken;
                // A repeated token would lead round in a circle. The limit lets 100 tokens
                // through: page 101 is still read, but if it names yet another token the whole
                // listing fails.
                if (listing->seen.contains(token) || listing->seen.size() >= maximumPageTokens)
                    return done(googleFailure(GoogleCalendarError::tooManyPages));
                listing->seen.insert(token);
                // Built from the first query, not the previous page's, so a request never carries
                // two page tokens.
                Query next = query;
                next.append({QStringLiteral("pageToken"), token});
                (*read)(next);
            });
    };
    (*readPage)(query);
}

void GoogleCalendarService::calendars(Completion<QList<GoogleCalendarEntry>> done) {
    // "fields" has to name nextPageToken, or each answer would look like the last page, and every
    // key that GoogleCalendarEntry needs, or it would be absent.
    const Query query{
        {QStringLiteral("maxResults"), maxResults},
        {QStringLiteral("fields"),
         QStringLiteral("nextPageToken,items(id,summary,primary,accessRole,deleted)")},
    };
    readPages<GoogleCalendarEntry>(
        QStringLiteral("users/me/calendarList"), query, googleCalendarPage,
        [done = later(std::move(done))](GoogleResult<QList<GoogleCalendarEntry>> all) {
            if (!all)
                return done(all);
            QList<GoogleCalendarEntry> readable;
            std::ranges::copy_if(*all, std::back_inserter(readable), &GoogleCalendarEntry::canReadEvents);
            sortCalendars(readable);
            done(readable);
        });
}

// Reads the calendars one after another in a fixed order, whatever order the selection has: "b",
// "", "a", "b" becomes "a", "b".
void GoogleCalendarService::events(const QStringList& calendarIDs, const CalendarDay& day,
                                   Completion<GoogleAgenda> done) {
    QStringList ids = calendarIDs;
    ids.removeAll(QString());
    // Code-point order, which is the order of the UTF-8 bytes.
    std::ranges::sort(ids, {}, [](const QString& id) { return id.toUtf8(); });
    // unique() removes only neighbours, so it needs the sort above. Duplicates would show events
    // twice.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // With no identifiers left this ends in an empty agenda, without a token or a request.
    readNextCalendar(std::make_shared<EventsListing>(ids, 0, day, GoogleAgenda(), later(std::move(done))));
}

void GoogleCalendarService::readNextCalendar(const std::shared_ptr<EventsListing>& listing) {
    if (listing->next == listing->calendarIDs.size()) {
        // Events were added calendar by calendar, so they are put in order only once all are
        // there.
        listing->agenda.events = sortedAgenda(listing->agenda.events);
        return listing->done(listing->agenda);
    }
    // Moved on before the request, so the callback has only to call this method again; `id` is
    // kept for it.
    const QString id = listing->calendarIDs[listing->next++];
    readPages<GoogleEventPayload>(QStringLiteral("calendars/") + pathSegment(id) + QStringLiteral("/events"),
                                  googleEventsQuery(listing->day), googleEventPage,
                                  [this, listing, id](GoogleResult<QList<GoogleEventPayload>> payloads) {
                                      if (!payloads) {
                                          // 404 or a plain 403: this calendar was deleted or unshared, which
                                          // says nothing about the others. Only when none of them can be read
                                          // is there nothing to show.
                                          if (payloads.error() != GoogleCalendarError::forbidden)
                                              return listing->done(googleFailure(payloads.error()));
                                          listing->agenda.unreadable.append(id);
                                          // Of two calendars, one failure gives an agenda that
                                          // names it; the second makes 2 of 2 and fails the call.
                                          if (listing->agenda.unreadable.size() ==
                                              listing->calendarIDs.size())
                                              return listing->done(googleFailure(payloads.error()));
                                          return readNextCalendar(listing);
                                      }
                                      for (const GoogleEventPayload& payload : *payloads)
                                          if (auto event = payload.event(id, listing->day))
                                              listing->agenda.events.append(std::move(*event));
                                      readNextCalendar(listing);
                                  });
}

// Loads first because the refresh token is needed for the revocation. If the store cannot be
// opened, nothing is changed and the user can try again.
void GoogleCalendarService::disconnect(Completion<void> done) {
    load([this, done = later(std::move(done))](GoogleResult<void> loaded) {
        // An item that cannot be read holds nothing to revoke, but it must not stay behind.
        if (!loaded && loaded.error() != GoogleCalendarError::reconnect)
            return done(googleFailure(loaded.error()));
        // Copied now, since credentials_ is emptied before the revocation is sent.
        std::optional<QString> refreshToken;
        if (credentials_)
            refreshToken = credentials_->refreshToken;
        // Running reads and sign-ins are made void before the removal starts, so none of them can
        // bring the connection back.
        ++revision_;
        cancelRefresh();
        credentials_.reset();
        store_->remove([this, refreshToken, done](GoogleResult<void> removed) {
            // Revocation comes after the local removal: if that fails, its error is reported and
            // nothing is revoked, though memory has already forgotten the tokens.
            if (!removed || !refreshToken)
                return done(removed);
            googleRevoke(*refreshToken, *transport_, endpoints_.revocation, alive_.get(), done);
        });
    });
}

} // namespace pallimar
