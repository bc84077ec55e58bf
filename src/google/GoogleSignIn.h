#pragma once

#include "google/GoogleCalendarError.h"
#include "google/GoogleOAuth.h"
#include "google/GoogleOAuthConfiguration.h"

#include <QString>

#include <functional>

namespace pallimar {

// One sign-in in the user's browser, as the calendar controller drives it.
class GoogleSignIn {
public:
    using Completion = std::function<void(GoogleResult<GoogleAuthorization>)>;

    virtual ~GoogleSignIn() = default;

    // `done` runs once, later: with the finished authorization, or with why the sign-in ended.
    virtual void start(const GoogleOAuthConfiguration& configuration, const QString& language,
                       Completion done) = 0;
    // Ends a running sign-in with `cancelled`.
    virtual void cancel() = 0;
};

} // namespace pallimar
