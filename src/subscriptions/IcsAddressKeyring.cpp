/*
 * Reads, writes and deletes one address per subscription id through asynchronous QKeychain jobs.
 * load, save and remove each build a job and a callback that turns its outcome into a Result or
 * Status, and hand both to run, which starts the job and a timer side by side. Whichever ends
 * first gives the answer, and a flag shared by the two silences the other.
 */
#include "subscriptions/IcsAddressKeyring.h"

#include "core/Log.h"
#include "core/Scheduler.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace pallimar {

namespace {

AppError keyringError(const QKeychain::Job* job) {
    if (!job)
        return platformError(QStringLiteral("Pęk kluczy nie odpowiedział na czas."));
    return platformError(QStringLiteral("Pęk kluczy odmówił dostępu do adresu kalendarza: %1"),
                         {job->errorString()});
}

} // namespace

IcsAddressKeyring::IcsAddressKeyring(const QString& bundleIdentifier, Scheduler& scheduler,
                                     std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , service_(bundleIdentifier + QStringLiteral(".calendar-subscription"))
    , scheduler_(scheduler)
    , timeout_(timeout) {}

void IcsAddressKeyring::load(const QString& id, Loaded done) {
    run(new QKeychain::ReadPasswordJob(service_), id, [done](const QKeychain::Job* job) {
        if (job && job->error() == QKeychain::NoError)
            return done(static_cast<const QKeychain::ReadPasswordJob*>(job)->textData());
        // A missing entry is a success with an empty optional, so the caller can tell "no address
        // stored" from a keyring that failed and may answer later.
        if (job && job->error() == QKeychain::EntryNotFound)
            return done(std::optional<QString>());
        done(std::unexpected(keyringError(job)));
    });
}

void IcsAddressKeyring::save(const QString& id, const QString& address, Done done) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setTextData(address);
    run(job, id, [done](const QKeychain::Job* ended) {
        if (ended && ended->error() == QKeychain::NoError)
            return done({});
        done(std::unexpected(keyringError(ended)));
    });
}

void IcsAddressKeyring::remove(const QString& id, Done done) {
    run(new QKeychain::DeletePasswordJob(service_), id, [done](const QKeychain::Job* ended) {
        // Deleting an item that is not there counts as done, since the wanted state already holds.
        if (ended && (ended->error() == QKeychain::NoError || ended->error() == QKeychain::EntryNotFound))
            return done({});
        done(std::unexpected(keyringError(ended)));
    });
}

void IcsAddressKeyring::run(QKeychain::Job* job, const QString& id,
                            std::function<void(const QKeychain::Job*)> finished) {
    job->setKey(id);
    job->setInsecureFallback(false);
    // The job deletes itself when it ends; an answer after our time-out is dropped.
    job->setAutoDelete(true);
    // Shared because both lambdas outlive this call and must see the same flag. The first to
    // exchange it to true reads false and answers; the other reads true and stays silent.
    auto answered = std::make_shared<bool>(false);
    const Scheduler::TaskId timeout = scheduler_.schedule(timeout_, this, [answered, finished] {
        if (std::exchange(*answered, true))
            return;
        logLine(QStringLiteral("keyring did not answer for a calendar subscription"));
        finished(nullptr);
    });
    // Connected before start(), so that the end of the job cannot be missed.
    connect(job, &QKeychain::Job::finished, this, [this, answered, finished, timeout](QKeychain::Job* ended) {
        scheduler_.cancel(timeout);
        if (!std::exchange(*answered, true))
            finished(ended);
    });
    job->start();
}

} // namespace pallimar
