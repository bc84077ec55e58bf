// Runs under scripts/with-keyring, which provides a private bus with an unlocked gnome-keyring
// (suite SecretService) or with no Secret Service at all (suite NoSecretService).
#include "google/GoogleKeychainStore.h"

#include "EventLoop.h"
#include "ScriptedTransport.h"
#include "core/QtScheduler.h"
#include "google/GoogleCalendarService.h"
#include "support/FakeScheduler.h"
#include "support/FrozenKeyring.h"
#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimeZone>

#include <qt6keychain/keychain.h>

#include <gtest/gtest.h>

using namespace pallimar;
using namespace pallimar::fakes;
using namespace std::chrono_literals;

namespace {

// The stores on this prefix share one service name, as line-up of prefix and ".google-calendar",
// so only the account keeps their items apart.
const QString bundle = QStringLiteral("org.pallimar.Test");

// Tests pass different names because some leave their item in the keyring: "lifecycle" becomes
// "lifecycle-1234.apps.googleusercontent.com", an account no other test looks at.
QString clientID(const char* name) {
    return QString::fromLatin1(name) + QStringLiteral("-1234.apps.googleusercontent.com");
}

// The expiry has 678 ms, so a store that rounded to whole seconds would fail the equality checks
// after loading.
GoogleCredentials credentials(const QString& client, const char* access, const char* refresh) {
    return {client, QString::fromLatin1(access), QString::fromLatin1(refresh),
            QDateTime(QDate(2026, 12, 16), QTime(13, 14, 15, 678), QTimeZone::utc())};
}

// Waits (in real time) for a store operation to report; absent when it never did.
template <typename Result, typename Start>
std::optional<Result> await(Start start, std::chrono::milliseconds limit = 30s) {
    // Stays empty until the callback runs, which keeps "no answer" apart from an answer that
    // carries an error.
    std::optional<Result> result;
    start([&](Result r) { result = std::move(r); });
    processEventsUntil([&] { return result.has_value(); }, limit);
    return result;
}

using Loaded = GoogleResult<std::optional<GoogleCredentials>>;
using Done = GoogleResult<void>;

// The result has three layers: no value means no answer came, an error inside means the operation
// failed, and Loaded(std::nullopt) means it succeeded and found no item.
std::optional<Loaded> load(GoogleTokenStore& store) {
    return await<Loaded>([&](auto done) { store.load(done); });
}
std::optional<Done> save(GoogleTokenStore& store, const GoogleCredentials& c) {
    return await<Done>([&](auto done) { store.save(c, done); });
}
std::optional<Done> remove(GoogleTokenStore& store) {
    return await<Done>([&](auto done) { store.remove(done); });
}

// What another Secret Service client finds under the item's address.
QString lookUp(const GoogleKeychainStore& store) {
    // A separate process reads the keyring, so the check does not depend on the store's own
    // reading. Waiting for it blocks this thread without running the event loop, so call it after
    // the store operation has reported.
    QProcess tool;
    tool.start("secret-tool", {"lookup", "server", store.service(), "user", store.account()});
    tool.waitForFinished(10'000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// How many items another Secret Service client finds under the item's address.
int itemCount(const GoogleKeychainStore& store) {
    QProcess tool;
    tool.start("secret-tool", {"search", "--all", "server", store.service(), "user", store.account()});
    tool.waitForFinished(10'000);
    // An item's listing begins with its object path in brackets at the start of a line. The added
    // newline lets the first one match too: "[/a]…\n[/b]…" counts as 2, where it would otherwise
    // count as 1.
    return static_cast<int>(("\n" + tool.readAllStandardOutput()).count("\n[/"));
}

class SecretService : public testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves out the test body, but TearDown still runs.
        if (qgetenv("PALLIMAR_TEST_SECRET_SERVICE") != "keyring")
            GTEST_SKIP() << "needs scripts/with-keyring";
    }
    void TearDown() override {
        for (const QString& line : log.lines)
            for (const char* secret : {"access-", "refresh-"})
                EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
    }

    // Runs on real time. As a fixture member it outlives the stores, which are locals of the test
    // bodies.
    QtScheduler scheduler;
    LogCapture log;
};

class NoSecretService : public SecretService {
protected:
    // Replaces the base SetUp and must not call it: with the variable set to "none" the base would
    // skip the test.
    void SetUp() override {
        if (qgetenv("PALLIMAR_TEST_SECRET_SERVICE") != "none")
            GTEST_SKIP() << "needs scripts/with-keyring --no-service";
    }
};

} // namespace

TEST_F(SecretService, SavesLoadsReplacesAndDeletes) {
    GoogleKeychainStore store(bundle, clientID("lifecycle"), scheduler);
    EXPECT_EQ(store.service(), "org.pallimar.Test.google-calendar");
    EXPECT_EQ(store.account(), clientID("lifecycle"));

    EXPECT_EQ(load(store), Loaded(std::nullopt)) << "an empty keyring holds nothing, and that is no failure";

    const GoogleCredentials first = credentials(store.account(), "access-1", "refresh-1");
    EXPECT_EQ(save(store, first), Done());
    EXPECT_EQ(load(store), Loaded(first)) << "expiresAt keeps its milliseconds";
    // Stored as the plain JSON form, where any Secret Service client finds it.
    EXPECT_EQ(GoogleCredentials::fromJson(lookUp(store).toUtf8()), first);

    const GoogleCredentials second = credentials(store.account(), "access-2", "refresh-2");
    EXPECT_EQ(save(store, second), Done());
    EXPECT_EQ(load(store), Loaded(second));
    EXPECT_EQ(itemCount(store), 1) << "a second save replaces the item";

    EXPECT_EQ(remove(store), Done());
    EXPECT_EQ(load(store), Loaded(std::nullopt));
    EXPECT_EQ(remove(store), Done()) << "deleting what is not there is no failure";
    // Asks from outside the store, so an item that the store merely stopped reporting would still
    // be found.
    EXPECT_EQ(lookUp(store), "");
}

TEST_F(SecretService, EachClientHasItsOwnItem) {
    GoogleKeychainStore a(bundle, clientID("alpha"), scheduler);
    GoogleKeychainStore b(bundle, clientID("beta"), scheduler);
    const GoogleCredentials forA = credentials(a.account(), "access-a", "refresh-a");
    const GoogleCredentials forB = credentials(b.account(), "access-b", "refresh-b");
    EXPECT_EQ(save(a, forA), Done());
    // The steps interleave on purpose: b is read while only a's item exists, a after b was saved,
    // and b after a was removed. An operation that reached the other client's item would change
    // one of these answers.
    EXPECT_EQ(load(b), Loaded(std::nullopt));
    EXPECT_EQ(save(b, forB), Done());
    EXPECT_EQ(load(a), Loaded(forA));
    EXPECT_EQ(remove(a), Done());
    EXPECT_EQ(load(b), Loaded(forB));
    // Another program identifier means another service, and so other items.
    GoogleKeychainStore other("org.example.Other", b.account(), scheduler);
    // b's item still exists under the same account, so the differing service name is all that
    // keeps it from being found.
    EXPECT_EQ(load(other), Loaded(std::nullopt));
}

TEST_F(SecretService, AnItemThatIsNotOurFormAsksForANewSignIn) {
    GoogleKeychainStore store(bundle, clientID("foreign"), scheduler);
    // The first text is not JSON at all; the second parses but has no refresh token. The second
    // round writes over the item of the first.
    for (const char* stored : {"not json", R"({"clientID":"c","accessToken":"a","expiresAt":1})"}) {
        // Writes through the library directly because save() takes only whole credentials. The job
        // deletes itself after it finishes, so it is neither deleted nor used afterwards.
        auto job = new QKeychain::WritePasswordJob(store.service());
        job->setKey(store.account());
        job->setTextData(QString::fromLatin1(stored));
        bool written = false;
        // Connected before start() so that the signal cannot be missed.
        QObject::connect(job, &QKeychain::Job::finished, [&] { written = true; });
        job->start();
        ASSERT_TRUE(processEventsUntil([&] { return written; }));
        EXPECT_EQ(load(store), Loaded(googleFailure(GoogleCalendarError::reconnect))) << stored;
    }
}

// Nothing in such an item can be revoked, but a disconnect must not leave it behind.
TEST_F(SecretService, DisconnectDeletesAnItemThatCannotBeRead) {
    const QString client = clientID("unreadable");
    auto store = std::make_unique<GoogleKeychainStore>(bundle, client, scheduler);
    // The service takes over the store below; this pointer keeps the item's address within reach
    // and is valid while the service lives.
    GoogleKeychainStore* item = store.get();
    auto job = new QKeychain::WritePasswordJob(item->service());
    job->setKey(item->account());
    // JSON cut off after the first key, so no credentials can be read from it.
    job->setTextData(QStringLiteral("{\"clientID\":"));
    bool written = false;
    QObject::connect(job, &QKeychain::Job::finished, [&] { written = true; });
    job->start();
    ASSERT_TRUE(processEventsUntil([&] { return written; }));

    FakeClock clock;
    auto transport = std::make_unique<ScriptedTransport>();
    const ScriptedTransport* requests = transport.get();
    GoogleCalendarService service(GoogleOAuthConfiguration{client, QStringLiteral("secret")},
                                  std::move(store), std::move(transport), clock);
    EXPECT_EQ(await<Done>([&](auto done) { service.disconnect(done); }), Done());
    EXPECT_EQ(lookUp(*item), "");
    EXPECT_TRUE(requests->sent.isEmpty()) << "no token to revoke";
}

// A keyring that stops answering (an unlock prompt nobody answers) after the sign-in was read: the
// refreshed token is used from memory, and refreshed once, not at every read.
TEST_F(SecretService, ReadsGoOnWithARefreshedTokenTheKeyringDidNotTake) {
    FakeClock clock;
    // The store's timeout now passes only through advance(), while the keyring itself still
    // answers in real time.
    FakeScheduler virtualTime(clock);
    const QString client = clientID("unsaved");
    auto store = std::make_unique<GoogleKeychainStore>(bundle, client, virtualTime);
    GoogleCredentials expired = credentials(client, "access-old", "refresh-kept");
    // Already a minute past, so the first calendar read has to refresh the token.
    expired.expiresAt = clock.now().addSecs(-60);
    ASSERT_EQ(save(*store, expired), Done());
    const QByteArray token = R"({"token_type":"Bearer","access_token":"access-new","expires_in":3600})";
    const QByteArray list = R"({"items":[{"id":"me"}]})";
    auto transport = std::make_unique<ScriptedTransport>();
    // In the order of the expected requests: the refresh, then one calendar list for each of the
    // two reads.
    transport->answers = {GoogleHTTPResponse{token, 200, std::nullopt},
                          GoogleHTTPResponse{list, 200, std::nullopt},
                          GoogleHTTPResponse{list, 200, std::nullopt}};
    const ScriptedTransport* requests = transport.get();
    GoogleCalendarService service(GoogleOAuthConfiguration{client, QStringLiteral("secret")},
                                  std::move(store), std::move(transport), clock);
    // Has to come before the freeze: the service reads the sign-in here, while the keyring still
    // answers.
    ASSERT_EQ(await<GoogleResult<bool>>([&](auto done) { service.hasConnection(done); }),
              GoogleResult<bool>(true));

    // Never thawed in this test, so the second read has to manage without the keyring too.
    FrozenKeyring frozen;
    ASSERT_TRUE(frozen.frozen());
    std::optional<GoogleResult<QList<GoogleCalendarEntry>>> first;
    // Not through await(), which would wait in real time for a timeout that only advance() below
    // can bring about.
    service.calendars([&](auto result) { first = result; });
    // The condition is never true, so this runs the event loop for the full 300 ms. The refresh is
    // handled and the save gets under way; a timeout set only after the advance would not come
    // due.
    processEventsUntil([] { return false; }, 300ms);
    virtualTime.advance(GoogleKeychainStore::defaultTimeout);
    ASSERT_TRUE(processEventsUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(first->has_value());
    // Virtual time stands still during this read, so waiting on the frozen keyring again would end
    // in no answer.
    const auto second =
        await<GoogleResult<QList<GoogleCalendarEntry>>>([&](auto done) { service.calendars(done); });
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->has_value());
    ASSERT_EQ(requests->sent.size(), 3) << "one refresh, then two reads";
    // Leaves out request 0, the refresh. A read without headers yields an empty value here and
    // fails the comparison.
    for (const GoogleHTTPRequest& read : requests->sent.mid(1))
        EXPECT_EQ(read.headers.value(0).second, "Bearer access-new");
}

TEST_F(SecretService, AHangingKeyringEndsOnSchedulerTimeAndItsLateAnswerIsDropped) {
    FakeClock clock;
    FakeScheduler virtualTime(clock);
    GoogleKeychainStore store(bundle, clientID("hanging"), virtualTime);
    const GoogleCredentials saved = credentials(store.account(), "access-h", "refresh-h");
    ASSERT_EQ(save(store, saved), Done());

    FrozenKeyring frozen;
    ASSERT_TRUE(frozen.frozen());
    // A list rather than an optional, so that a second call of the callback shows up as a second
    // entry.
    std::vector<Loaded> answers;
    store.load([&](Loaded result) { answers.push_back(result); });
    processEventsUntil([] { return false; }, 300ms);
    // Stops 1 ms short of the limit and then adds that 1 ms, which pins the timeout to exactly the
    // default: no answer before it, one answer at it.
    virtualTime.advance(GoogleKeychainStore::defaultTimeout - 1ms);
    EXPECT_TRUE(answers.empty()) << "the keyring may take its time, e.g. for an unlock prompt";
    virtualTime.advance(1ms);
    // No events are processed since the advance, so the callback has to run within advance()
    // itself.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], Loaded(googleFailure(GoogleCalendarError::keychainStatus(-1))));

    // Once the keyring wakes up, the abandoned job ends on its own; the keyring runs jobs in order,
    // so when a later one has answered, the abandoned one has too.
    frozen.thaw();
    // Uses the real-time scheduler because nothing advances the virtual one from here on.
    GoogleKeychainStore later(bundle, clientID("hanging"), scheduler);
    EXPECT_EQ(load(later), Loaded(saved));
    // Leaves time for a callback that is still queued to arrive before the count is checked.
    processEventsUntil([] { return false; }, 100ms);
    EXPECT_EQ(answers.size(), 1u) << "the late answer is dropped";
    // The finished load must not leave a timer behind on the scheduler.
    EXPECT_EQ(virtualTime.pendingCount(), 0u);
}

TEST_F(SecretService, AStoreDestroyedWhileItsJobRunsIsNeverCalledBack) {
    // Declared outside the inner scope so that it outlives the first store and can record a stray
    // call.
    bool called = false;
    {
        GoogleKeychainStore store(bundle, clientID("gone"), scheduler);
        // The store goes out of scope before any events are processed, so its job is still
        // unanswered at that point.
        store.load([&](Loaded) { called = true; });
    }
    GoogleKeychainStore later(bundle, clientID("gone"), scheduler);
    // Same address and a later job: its answer shows that the abandoned job has had its turn.
    // Nothing was saved for this client, so it finds no item.
    EXPECT_EQ(load(later), Loaded(std::nullopt));
    EXPECT_FALSE(called);
}

TEST_F(NoSecretService, EveryOperationFailsAsAKeychainErrorWithinTheTimeout) {
    constexpr auto timeout = 3s;
    GoogleKeychainStore store(bundle, clientID("absent"), scheduler, timeout);
    const GoogleCredentials c = credentials(store.account(), "access-x", "refresh-x");
    // The ASSERT macros return from this lambda only, so the remaining operations are checked even
    // after one fails. Their order matters, as each makes the next dereference valid.
    const auto check = [&](const char* what, auto operation) {
        QElapsedTimer timer;
        timer.start();
        const auto result = operation();
        ASSERT_TRUE(result.has_value()) << what << " never answered";
        ASSERT_FALSE(result->has_value()) << what;
        EXPECT_EQ(result->error().kind(), GoogleCalendarError::keychain) << what;
        // The limit is 3 s plus 1 s of slack, 4000 ms. load(), save() and remove() wait up to 30
        // s, so an overrun shows here as a measured time rather than as a missing answer.
        EXPECT_LE(timer.elapsed(), std::chrono::milliseconds(timeout + 1s).count()) << what;
    };
    check("load", [&] { return load(store); });
    check("save", [&] { return save(store, c); });
    check("remove", [&] { return remove(store); });
    EXPECT_FALSE(log.lines.isEmpty()) << "a keyring failure is worth a log line";
}
