/*
 * Reads, writes and deletes one credentials item through QtKeychain jobs and turns each outcome
 * into a result for the caller. The three operations differ only in the job they build and in how
 * they judge its answer; `run` does the rest, setting the key, arming the time-out and starting
 * the job. Each hands `run` two callbacks, one for the answer and one for the time-out, and at
 * most one of them is called. Operations share no state beyond the service, account and time-out
 * fixed at construction.
 */
#include "google/GoogleKeychainStore.h"

#include "core/Log.h"
#include "core/Scheduler.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace pallimar {

namespace {

// Keeps QtKeychain's own error number as the status, so a caller can tell these failures from a
// time-out, which has a number of its own.
GoogleCalendarError keychainError(const QKeychain::Job& job) {
    return GoogleCalendarError::keychainStatus(static_cast<std::int32_t>(job.error()));
}

GoogleCalendarError timedOutError() {
    return GoogleCalendarError::keychainStatus(GoogleKeychainStore::timedOutStatus);
}

} // namespace

// The service is the bundle identifier with a suffix: "org.example.app" gives
// "org.example.app.google-calendar". The account is the client ID, so a changed client ID
// addresses another item and does not find the old credentials.
GoogleKeychainStore::GoogleKeychainStore(const QString& bundleIdentifier, const QString& clientID,
                                         Scheduler& scheduler, std::chrono::milliseconds timeout,
                                         QObject* parent)
    : QObject(parent)
    , service_(bundleIdentifier + QStringLiteral(".google-calendar"))
    , account_(clientID)
    , scheduler_(scheduler)
    , timeout_(timeout) {}

// Three outcomes are kept apart: credentials, a success without a value when nothing is stored,
// and a failure.
void GoogleKeychainStore::load(LoadCompletion done) {
    auto job = new QKeychain::ReadPasswordJob(service_);
    run(
        job, "read",
        [done](const QKeychain::Job& finished) {
            switch (finished.error()) {
            case QKeychain::NoError: {
                // The cast holds because `run` passes back the very job created above, which is a
                // ReadPasswordJob.
                const auto& read = static_cast<const QKeychain::ReadPasswordJob&>(finished);
                std::optional<GoogleCredentials> credentials = GoogleCredentials::fromJson(read.binaryData());
                // An item we cannot read is as good as none, but the user must be told to sign in again.
                if (!credentials)
                    return done(googleFailure(GoogleCalendarError::reconnect));
                return done(std::move(credentials));
            }
            case QKeychain::EntryNotFound:
                return done(std::nullopt);
            default:
                return done(googleFailure(keychainError(finished)));
            }
        },
        [done] { done(googleFailure(timedOutError())); });
}

// The credentials are serialised before `run` is called, so the reference need not outlive this
// call.
void GoogleKeychainStore::save(const GoogleCredentials& credentials, Completion done) {
    auto job = new QKeychain::WritePasswordJob(service_);
    // As text, so the item stays the plain JSON form in the store.
    job->setTextData(QString::fromUtf8(credentials.toJson()));
    run(
        job, "write",
        [done](const QKeychain::Job& finished) {
            if (finished.error() == QKeychain::NoError)
                return done({});
            done(googleFailure(keychainError(finished)));
        },
        [done] { done(googleFailure(timedOutError())); });
}

void GoogleKeychainStore::remove(Completion done) {
    run(
        new QKeychain::DeletePasswordJob(service_), "delete",
        [done](const QKeychain::Job& finished) {
            // An item that is already gone is the wanted end state, so removing twice succeeds
            // both times.
            if (finished.error() == QKeychain::NoError || finished.error() == QKeychain::EntryNotFound)
                return done({});
            done(googleFailure(keychainError(finished)));
        },
        [done] { done(googleFailure(timedOutError())); });
}

void GoogleKeychainStore::run(QKeychain::Job* job, const char* what, Finished finished, TimedOut timedOut) {
    job->setKey(account_);
    job->setInsecureFallback(false);
    // QtKeychain runs its jobs one after another and owns each until it ends: we never delete one
    // (it deletes itself when it finishes), and after our time-out its late answer is dropped.
    job->setAutoDelete(true);

    // Whichever comes first, the answer or the time-out, ends the operation and cuts off the other.
    struct Race {
        Scheduler::TaskId timeout = 0;
        QMetaObject::Connection answer;
    };
    // Shared by both lambdas because neither handle exists yet when they are created: each is
    // filled in afterwards, and the lambdas see the values through this pointer.
    auto race = std::make_shared<Race>();
    const QString operation = QString::fromLatin1(what);
    race->answer = connect(job, &QKeychain::Job::finished, this,
                           [this, race, operation, finished = std::move(finished)](QKeychain::Job* ended) {
                               scheduler_.cancel(race->timeout);
                               disconnect(race->answer);
                               const QKeychain::Error error = ended->error();
                               // A missing item is a normal answer for `load` and `remove`, so it
                               // is not logged as a failure.
                               if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
                                   logLine(QStringLiteral("keyring %1 failed (%2): %3")
                                               .arg(operation)
                                               .arg(static_cast<int>(error))
                                               .arg(ended->errorString()));
                               finished(*ended);
                           });
    race->timeout =
        scheduler_.schedule(timeout_, this, [this, race, operation, timedOut = std::move(timedOut)] {
            disconnect(race->answer);
            // Converted from milliseconds to seconds for the log: the default 90000 ms reads as
            // "90 s".
            logLine(QStringLiteral("keyring %1 did not answer within %2 s")
                        .arg(operation)
                        .arg(std::chrono::duration<double>(timeout_).count()));
            timedOut();
        });
    // Started last, so that the answer handler and the time-out are both in place before any
    // answer can come.
    job->start();
}

} // namespace pallimar
