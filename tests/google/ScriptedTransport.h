#pragma once

#include "google/GoogleHTTPTransport.h"

#include <QMetaObject>
#include <QPointer>

#include <deque>

namespace pallimar::fakes {

// A transport that records each request and plays the next scripted result, later, through the
// event loop, as a real transport would.
class ScriptedTransport final : public GoogleHTTPTransport {
public:
    QList<GoogleHTTPRequest> sent;
    std::deque<GoogleResult<GoogleHTTPResponse>> answers;

    void send(const GoogleHTTPRequest& request, QObject* context, Completion done) override {
        sent.append(request);
        GoogleResult<GoogleHTTPResponse> answer =
            answers.empty() ? googleFailure(GoogleCalendarError::network) : answers.front();
        if (!answers.empty())
            answers.pop_front();
        QMetaObject::invokeMethod(
            context, [done = std::move(done), answer] { done(answer); }, Qt::QueuedConnection);
    }
};

} // namespace pallimar::fakes
