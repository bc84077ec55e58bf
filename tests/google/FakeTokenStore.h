#pragma once

#include "google/GoogleTokenStore.h"

#include <QMetaObject>
#include <QObject>

namespace pallimar::fakes {

// A token store in memory. It answers like the keyring does: later, through the event loop. Set a
// failure to make the next calls of that operation fail until it is cleared.
class FakeTokenStore final : public QObject, public GoogleTokenStore {
public:
    std::optional<GoogleCredentials> stored;
    std::optional<GoogleCalendarError> loadFailure;
    std::optional<GoogleCalendarError> saveFailure;
    std::optional<GoogleCalendarError> removeFailure;
    int loads = 0;
    int saves = 0;
    int removes = 0;

    void load(LoadCompletion done) override {
        ++loads;
        GoogleResult<std::optional<GoogleCredentials>> result = stored;
        if (loadFailure)
            result = googleFailure(*loadFailure);
        later([done = std::move(done), result] { done(result); });
    }

    void save(const GoogleCredentials& credentials, Completion done) override {
        ++saves;
        GoogleResult<void> result;
        if (saveFailure)
            result = googleFailure(*saveFailure);
        else
            stored = credentials;
        later([done = std::move(done), result] { done(result); });
    }

    void remove(Completion done) override {
        ++removes;
        GoogleResult<void> result;
        if (removeFailure)
            result = googleFailure(*removeFailure);
        else
            stored.reset();
        later([done = std::move(done), result] { done(result); });
    }

private:
    template <typename F> void later(F task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    }
};

} // namespace pallimar::fakes
