#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/CalendarDay.h"
#include "core/Clock.h"
#include "google/GoogleCalendarClient.h"
#include "google/GoogleCalendarPayloads.h"
#include "google/GoogleCredentials.h"
#include "google/GoogleEventsQuery.h"
#include "google/GoogleHTTPTransport.h"
#include "google/GoogleOAuth.h"
#include "google/GoogleOAuthConfiguration.h"
#include "google/GoogleTokenStore.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pallimar {

// The one holder of OAuth tokens and the one client of the Calendar API. Operations run on the main
// thread and report through their completion, always later from the event loop. They may overlap:
// every wait lets other operations run, and the connection's `revision` makes an answer that arrives
// for a connection that no longer exists end in `cancelled` instead of writing anything. Destroying
// the service drops every pending completion.
class GoogleCalendarService final : public GoogleCalendarClient {
public:
    using Query = GoogleQuery;

    GoogleCalendarService(GoogleOAuthConfiguration configuration, std::unique_ptr<GoogleTokenStore> store,
                          std::unique_ptr<GoogleHTTPTransport> transport, const Clock& clock,
                          GoogleEndpoints endpoints = GoogleEndpoints::published());
    ~GoogleCalendarService() override;
    GoogleCalendarService(const GoogleCalendarService&) = delete;
    GoogleCalendarService& operator=(const GoogleCalendarService&) = delete;

    // Whether stored credentials of this client with a refresh token exist; reads the store once.
    void hasConnection(Completion<bool> done) override;
    // Exchanges a finished sign-in for tokens and stores them.
    void authorize(const GoogleAuthorization& authorization, Completion<void> done) override;
    // The calendars the user may read: primary first, then by title in the user's locale, ignoring case.
    void calendars(Completion<QList<GoogleCalendarEntry>> done) override;
    // The agenda of `day` from the given calendars. One that answers as deleted or unshared is skipped
    // and named in the result; any other failure, or every calendar failing, fails the whole call.
    void events(const QStringList& calendarIDs, const CalendarDay& day,
                Completion<GoogleAgenda> done) override;
    // Forgets, deletes and revokes the tokens.
    void disconnect(Completion<void> done) override;

private:
    struct RefreshTask;
    struct EventsListing;

    void load(Completion<void> done);
    void accessToken(bool force, Completion<QString> done);
    // An authenticated GET of `path` below the API base (callers percent-encode its parts); the body
    // of a 200 answer.
    void get(const QString& path, const Query& query, Completion<QByteArray> done);
    template <typename Item>
    void readPages(const QString& path, const Query& query,
                   std::function<std::optional<GooglePage<Item>>(const QByteArray&)> decode,
                   Completion<QList<Item>> done);
    void readNextCalendar(const std::shared_ptr<EventsListing>& listing);
    void startRefresh();
    void refreshed(const std::shared_ptr<RefreshTask>& task, const GoogleResult<GoogleTokenResponse>& answer);
    void endRefresh(const std::shared_ptr<RefreshTask>& task, const GoogleResult<QString>& result);
    // Drops the refresh in flight; its waiters end with `cancelled`.
    void cancelRefresh();
    void send(const QUrl& url, const QString& token, std::int64_t start, bool retryAllowed,
              Completion<QByteArray> done);
    GoogleCredentials credentialsFrom(const GoogleTokenResponse& answer, const QString& refreshToken) const;
    // Runs `done` from the event loop, unless the service is gone by then.
    template <typename T> Completion<T> later(Completion<T> done);

    GoogleOAuthConfiguration configuration_;
    std::unique_ptr<GoogleTokenStore> store_;
    std::unique_ptr<GoogleHTTPTransport> transport_;
    const Clock& clock_;
    GoogleEndpoints endpoints_;
    std::optional<GoogleCredentials> credentials_;
    bool loaded_ = false;
    std::int64_t revision_ = 0;
    std::shared_ptr<RefreshTask> refreshTask_;
    // The keyring refused the last refreshed credentials; said once until a save succeeds again.
    bool unsavedReported_ = false;
    // The context of every exchange and deferred completion: gone with the service.
    std::unique_ptr<QObject> alive_;
};

} // namespace pallimar
