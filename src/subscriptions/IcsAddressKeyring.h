#pragma once

#include "core/AppError.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace QKeychain {
class Job;
}

namespace pallimar {

class Scheduler;

// The addresses of subscribed calendars, one keyring item each beside the Google token (whoever has
// an address reads the calendar). Items are keyed by the subscription's id; nothing falls back to a
// plain file. Every call answers once, from the event loop, also when the keyring hangs.
class IcsAddressKeyring final : public QObject {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{90'000};

    using Loaded = std::function<void(Result<std::optional<QString>>)>;
    using Done = std::function<void(Status)>;

    IcsAddressKeyring(const QString& bundleIdentifier, Scheduler& scheduler,
                      std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);

    void load(const QString& id, Loaded done);
    void save(const QString& id, const QString& address, Done done);
    void remove(const QString& id, Done done);

private:
    // Runs `job`; `finished` gets the ended job, or nullptr when the keyring did not answer in time.
    void run(QKeychain::Job* job, const QString& id, std::function<void(const QKeychain::Job*)> finished);

    QString service_;
    Scheduler& scheduler_;
    std::chrono::milliseconds timeout_;
};

} // namespace pallimar
