#pragma once

#include "google/GoogleTokenStore.h"

#include <QObject>

#include <chrono>
#include <cstdint>

namespace QKeychain {
class Job;
}

namespace pallimar {

class Scheduler;

// The credentials of one OAuth client as one item of the desktop's secret store (Secret Service or
// KWallet, through QtKeychain), addressed by service and account. Never falls back to a plain file.
class GoogleKeychainStore final : public QObject, public GoogleTokenStore {
public:
    // Long enough for a user to answer an unlock prompt, short enough to end a store that hangs.
    static constexpr std::chrono::milliseconds defaultTimeout{90'000};
    // The status of `keychain` when the store did not answer in time (QtKeychain's own codes are >= 0).
    static constexpr std::int32_t timedOutStatus = -1;

    GoogleKeychainStore(const QString& bundleIdentifier, const QString& clientID, Scheduler& scheduler,
                        std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);

    const QString& service() const { return service_; }
    const QString& account() const { return account_; }

    void load(LoadCompletion done) override;
    void save(const GoogleCredentials& credentials, Completion done) override;
    void remove(Completion done) override;

private:
    using Finished = std::function<void(const QKeychain::Job& job)>;
    using TimedOut = std::function<void()>;
    void run(QKeychain::Job* job, const char* what, Finished finished, TimedOut timedOut);

    QString service_;
    QString account_;
    Scheduler& scheduler_;
    std::chrono::milliseconds timeout_;
};

} // namespace pallimar
