#pragma once

#include "google/GoogleCalendarError.h"
#include "google/GoogleCredentials.h"

#include <functional>
#include <optional>

namespace pallimar {

// Where the credentials of one OAuth client persist. The secret store answers asynchronously, so
// each operation reports through `done`: exactly once, later, on the main thread, unless the store
// is destroyed first (then never).
class GoogleTokenStore {
public:
    using LoadCompletion = std::function<void(GoogleResult<std::optional<GoogleCredentials>>)>;
    using Completion = std::function<void(GoogleResult<void>)>;

    virtual ~GoogleTokenStore() = default;
    // The stored credentials, or nothing when none are stored; `reconnect` when the stored record
    // cannot be read.
    virtual void load(LoadCompletion done) = 0;
    // Creates or replaces the record; a failed save leaves the previous record as it was.
    virtual void save(const GoogleCredentials& credentials, Completion done) = 0;
    // Removes the record; removing a record that is not there is not a failure.
    virtual void remove(Completion done) = 0;
};

} // namespace pallimar
