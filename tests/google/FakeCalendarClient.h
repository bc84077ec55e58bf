#pragma once

#include "google/GoogleCalendarClient.h"
#include "google/GoogleCalendarController.h"
#include "google/GoogleSignIn.h"
#include "support/FakeScheduler.h"
#include "support/MemorySettingsStore.h"

#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pallimar::fakes {

// A calendar client that keeps every request until the test answers it, oldest first, so a test
// decides exactly when and in which order results come back.
class FakeCalendarClient final : public GoogleCalendarClient {
public:
    struct EventsRequest {
        QStringList calendarIDs;
        CalendarDay day;
        Completion<GoogleAgenda> done;
    };

    std::deque<Completion<bool>> connectionChecks;
    std::deque<std::pair<GoogleAuthorization, Completion<void>>> authorizations;
    std::deque<Completion<QList<GoogleCalendarEntry>>> calendarRequests;
    std::deque<EventsRequest> eventRequests;
    std::deque<Completion<void>> disconnects;

    void hasConnection(Completion<bool> done) override { connectionChecks.push_back(std::move(done)); }
    void authorize(const GoogleAuthorization& authorization, Completion<void> done) override {
        authorizations.emplace_back(authorization, std::move(done));
    }
    void calendars(Completion<QList<GoogleCalendarEntry>> done) override {
        calendarRequests.push_back(std::move(done));
    }
    void events(const QStringList& calendarIDs, const CalendarDay& day,
                Completion<GoogleAgenda> done) override {
        eventRequests.push_back({calendarIDs, day, std::move(done)});
    }
    void disconnect(Completion<void> done) override { disconnects.push_back(std::move(done)); }

    // The oldest waiting request of `queue`, which it leaves.
    template <typename T> static T next(std::deque<T>& queue) {
        if (queue.empty())
            throw std::logic_error("no such request is waiting");
        T front = std::move(queue.front());
        queue.pop_front();
        return front;
    }
};

// What the test sees of one browser sign-in.
struct SignInRecord {
    GoogleOAuthConfiguration configuration;
    QString language;
    GoogleSignIn::Completion done;
    bool cancelled = false;
};

// A browser sign-in that waits for the test to finish it.
class FakeSignIn final : public GoogleSignIn {
public:
    explicit FakeSignIn(std::shared_ptr<SignInRecord> record)
        : record_(std::move(record)) {}
    void start(const GoogleOAuthConfiguration& configuration, const QString& language,
               Completion done) override {
        record_->configuration = configuration;
        record_->language = language;
        record_->done = std::move(done);
    }
    void cancel() override { record_->cancelled = true; }

private:
    std::shared_ptr<SignInRecord> record_;
};

// A controller on fakes and virtual time: the client and every browser sign-in wait for the test.
struct ControllerOnFakes {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    MemorySettingsStore store;
    FakeCalendarClient* google = nullptr; // owned by the controller; null when unconfigured
    OfflineAgenda* offlineAgenda = nullptr;
    std::vector<std::shared_ptr<SignInRecord>> signIns;

    // Without a configuration the controller has no client, as in a build without a Google client.
    std::unique_ptr<GoogleCalendarController>
    makeController(std::optional<GoogleOAuthConfiguration> configuration) {
        auto client = configuration ? std::make_unique<FakeCalendarClient>() : nullptr;
        google = client.get();
        return std::make_unique<GoogleCalendarController>(
            std::move(configuration), std::move(client),
            [this] {
                signIns.push_back(std::make_shared<SignInRecord>());
                return std::make_unique<FakeSignIn>(signIns.back());
            },
            GoogleCalendarController::Parts{store, clock, scheduler, offlineAgenda});
    }
};

} // namespace pallimar::fakes
