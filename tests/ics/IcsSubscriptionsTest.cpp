// Runs under scripts/with-keyring: the addresses go to a real gnome-keyring on a private bus.
#include "subscriptions/IcsSubscriptions.h"

#include "FakeGoogleServer.h"
#include "core/QtScheduler.h"
#include "ics/IcsTestFiles.h"
#include "subscriptions/IcsAddressKeyring.h"
#include "support/FakeClock.h"
#include "support/FrozenKeyring.h"
#include "support/LogCapture.h"
#include "support/MemorySettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallimar;
using namespace std::chrono_literals;
using fakes::FakeAnswer;

namespace {

// Sorted as an agenda, so expected lists follow that order and not the order in which feeds
// arrived.
QStringList titles(const QList<AgendaEvent>& events) {
    QStringList out;
    for (const AgendaEvent& event : sortedAgenda(events))
        out << event.title;
    return out;
}

// Settings, keyring and copies belong to the fixture and outlive the object start() returns.
// Destroying that object and calling start() again therefore acts as a restart of the program with
// its stored state intact.
class IcsSubscriptionsTest : public ::testing::Test {
protected:
    std::unique_ptr<IcsSubscriptions> start() {
        auto made = std::make_unique<IcsSubscriptions>(
            IcsSubscriptions::Parts{settings, clock, scheduler, network, keyring, copies.path()});
        // Brings back the stored subscriptions and their copies without a tick, so events can be
        // there before any download.
        made->restore();
        return made;
    }

    // Returns when the add itself has been answered, which says nothing about the first download;
    // callers that need the events wait with settled(). The asserts leave this helper only, not
    // the calling test.
    void add(IcsSubscriptions& subscriptions, const char* name, const QUrl& url) {
        std::optional<Status> added;
        // The second field is the consent to plain http, given here whenever the address needs it,
        // as the fake server's addresses do.
        subscriptions.add(QString::fromLatin1(name), {url, url.scheme() == u"http"},
                          [&](Status s) { added = s; });
        ASSERT_TRUE(fakes::waitUntil([&] { return added.has_value(); }, 30s));
        ASSERT_TRUE(added->has_value());
    }

    // Waits until no subscription is downloading.
    static bool settled(const IcsSubscriptions& subscriptions) {
        return fakes::waitUntil(
            [&] {
                // A waiting subscription counts as busy too. Failed and current ones both count as
                // settled, so a caller still has to check which it got; with no subscriptions the
                // wait ends at once.
                for (const IcsSubscriptionStatus& status : subscriptions.statuses())
                    if (status.state == IcsSubscriptionStatus::State::downloading ||
                        status.state == IcsSubscriptionStatus::State::waiting)
                        return false;
                return true;
            },
            30s);
    }

    // Three layers are unwrapped: whether the callback came, whether the keyring answered without
    // an error, and whether it holds an address for the id. A missing address gives nullopt
    // quietly, while the first two failures also fail the test.
    std::optional<QString> storedAddress(const QString& id) {
        std::optional<Result<std::optional<QString>>> loaded;
        keyring.load(id, [&](Result<std::optional<QString>> r) { loaded = std::move(r); });
        EXPECT_TRUE(fakes::waitUntil([&] { return loaded.has_value(); }, 30s));
        EXPECT_TRUE(loaded && loaded->has_value());
        return loaded && *loaded ? **loaded : std::nullopt;
    }

    fakes::MemorySettingsStore settings;
    // Noon on the day for which the feed fixtures hold events, so "today" does not depend on when
    // the tests run.
    fakes::FakeClock clock{QDateTime(QDate(2027, 1, 4), QTime(12, 0), QTimeZone("Europe/Warsaw")),
                           QTimeZone("Europe/Warsaw")};
    QtScheduler scheduler;
    QNetworkAccessManager network;
    // The keyring is a real one, so entries outlast a test unless removed. That is why the tests
    // end by removing their subscriptions.
    IcsAddressKeyring keyring{QStringLiteral("org.pallimar.Test"), scheduler};
    QTemporaryDir copies;
    // Held by pointer so that a test can destroy it midway and so go offline.
    std::unique_ptr<fakes::FakeGoogleServer> server = std::make_unique<fakes::FakeGoogleServer>();
};

TEST_F(IcsSubscriptionsTest, AFeedAddedShowsTodayKeepsItsAddressSecretAndIsShownOfflineAfterARestart) {
    server->respond("/secret-token/work.ics", [](const fakes::FakeRequest& request) {
        if (request.header("If-None-Match") == "\"1\"")
            return fakes::answer(304);
        return fakes::answer(200, fakes::icsFixture("google.ics"), {{"ETag", "\"1\""}});
    });
    const QUrl address = server->url("secret-token/work.ics");
    // Installed before start(), so that lines logged while restoring and adding are caught as
    // well.
    fakes::LogCapture log;
    auto subscriptions = start();
    // The first flag says whether events are on, the second forces a refresh before it is due.
    // With events on from here, the feed added next is fetched without a further tick.
    subscriptions->tick(true, false);
    add(*subscriptions, "Work", address);
    ASSERT_TRUE(settled(*subscriptions));
    EXPECT_EQ(titles(subscriptions->events()), QStringList({"Team sync", "Dentist"}));

    // The name and an id are in the settings; the address only in the keyring.
    const QString id = subscriptions->statuses().value(0).id;
    // A settings entry is the id, a colon and the name; the address has no place in it.
    EXPECT_EQ(settings.stringList(IcsSubscriptions::settingsKey), QStringList{id + ":Work"});
    EXPECT_EQ(storedAddress(id), QString::fromUtf8(address.toEncoded()));
    const QString copy = QDir(copies.path()).filePath("calendar-" + id + ".ics");
    // Qt reports the current user's rights beside the owner's, so the User bits are masked out.
    // What remains must be read and write for the owner, and a bit for group or others would fail
    // the comparison.
    EXPECT_EQ(QFile::permissions(copy) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    // A forced refresh (a wake) asks conditionally and keeps the copy.
    subscriptions->tick(true, true);
    ASSERT_TRUE(settled(*subscriptions));
    // The clock has not moved since the first fetch, so it was the force flag that caused this
    // request. The ETag it carries came from the first answer, and the 304 that follows leaves the
    // subscription current.
    EXPECT_EQ(server->requests().last().header("If-None-Match"), "\"1\"");
    EXPECT_EQ(subscriptions->statuses().value(0).state, IcsSubscriptionStatus::State::current);

    // A start without the server shows the kept copy at once, and then the failure beside it.
    subscriptions.reset();
    server.reset();
    subscriptions = start();
    // No tick has run since the restart and the server is gone, so these titles can come only from
    // the copy on disk.
    EXPECT_EQ(titles(subscriptions->events()), QStringList({"Team sync", "Dentist"}));
    subscriptions->tick(true, false);
    // The address comes from the keyring first, then the download fails.
    ASSERT_TRUE(fakes::waitUntil(
        [&] { return subscriptions->statuses().value(0).state == IcsSubscriptionStatus::State::failed; },
        30s));
    const IcsSubscriptionStatus offline = subscriptions->statuses().value(0);
    EXPECT_EQ(offline.state, IcsSubscriptionStatus::State::failed);
    EXPECT_TRUE(offline.hasCopy);
    // The one subscription fails, so the source as a whole is failing, even though its copy still
    // supplies events.
    EXPECT_EQ(subscriptions->state(), SourceState::failing);
    EXPECT_EQ(titles(subscriptions->events()), QStringList({"Team sync", "Dentist"}));
    EXPECT_FALSE(log.lines.join(u'\n').contains("secret-token"));
    // Shows that the log was really captured; an empty one would pass the check for the token
    // without proving anything.
    EXPECT_TRUE(log.lines.join(u'\n').contains("Work"));

    // Removing forgets the address, the name and the copy.
    subscriptions->remove(id);
    EXPECT_TRUE(subscriptions->events().isEmpty());
    EXPECT_EQ(settings.stringList(IcsSubscriptions::settingsKey), QStringList());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(storedAddress(id), std::nullopt);
    EXPECT_EQ(subscriptions->state(), SourceState::unused);
}

TEST_F(IcsSubscriptionsTest, AFailingFeedLeavesTheOthersAlone) {
    server->scriptAlways("/good.ics", fakes::answer(200, fakes::icsFixture("outlook.ics")));
    server->scriptAlways("/gone.ics", fakes::answer(404));
    // The download succeeds with 200 and the failure comes in parsing, unlike the 404 above, which
    // fails by its status.
    server->scriptAlways("/page.ics", fakes::answer(200, "<html>Sign in</html>"));
    auto subscriptions = start();
    subscriptions->tick(true, false);
    // The order of these calls sets the order of the statuses, which are read by index below.
    add(*subscriptions, "Good", server->url("good.ics"));
    add(*subscriptions, "Gone", server->url("gone.ics"));
    add(*subscriptions, "Page", server->url("page.ics"));
    ASSERT_TRUE(settled(*subscriptions));
    EXPECT_EQ(titles(subscriptions->events()), QStringList{"Budget review"});
    const QList<IcsSubscriptionStatus> statuses = subscriptions->statuses();
    ASSERT_EQ(statuses.size(), 3);
    EXPECT_EQ(statuses[0].state, IcsSubscriptionStatus::State::current);
    // Without an error the default AppError is compared, so the check fails instead of reading an
    // empty optional.
    EXPECT_EQ(statuses[1].error.value_or(AppError{}).code, int(IcsErrorCode::httpStatus));
    EXPECT_EQ(statuses[2].error.value_or(AppError{}).code, int(IcsErrorCode::malformed));
    // One good feed is enough for the source to count as working, though two of the three fail.
    EXPECT_EQ(subscriptions->state(), SourceState::working);
    // Walks the list taken earlier, so removing subscriptions does not disturb the loop.
    for (const IcsSubscriptionStatus& status : statuses)
        subscriptions->remove(status.id);
}

TEST_F(IcsSubscriptionsTest, RefreshesEveryFifteenMinutesOnAWakeAndWhenTheNetworkReturns) {
    server->scriptAlways("/club.ics", fakes::answer(200, fakes::icsFixture("outlook.ics")));
    auto subscriptions = start();
    subscriptions->tick(true, false);
    add(*subscriptions, "Club", server->url("club.ics"));
    ASSERT_TRUE(settled(*subscriptions));
    const auto fetches = [&] { return server->requestsTo("/club.ics").size(); };
    // Waits for the expected total, then watches 200 ms more for a fetch too many. Where a step
    // should cause none, the total is right at once and that watch does the real work.
    const auto settledAfter = [&](qsizetype expected) {
        return settled(*subscriptions) && fakes::waitUntil([&] { return fetches() == expected; }, 10s) &&
               !fakes::waitUntil([&] { return fetches() > expected; }, 200ms);
    };
    // `fetches` is the total since the start of the test, including the one made by add(), not the
    // number for this step.
    struct Step {
        const char* what;
        std::function<void()> act;
        qsizetype fetches;
    };
    // The steps build on each other and must keep their order. After the first fetch, 14 minutes
    // leave the total at 1 and one more makes 15 and gives 2. The wake and the network's return
    // each add one without the clock moving, giving 4.
    const Step steps[] = {
        {"a heartbeat 14 minutes on",
         [&] {
             clock.advance(14min);
             subscriptions->tick(true, false);
         },
         1},
        {"the fifteenth minute",
         [&] {
             clock.advance(1min);
             subscriptions->tick(true, false);
         },
         2},
        {"a wake", [&] { subscriptions->tick(true, true); }, 3},
        {"the network's return", [&] { subscriptions->networkReturned(); }, 4},
        {"a heartbeat with events off",
         [&] {
             // 30 minutes is twice the interval, so a fetch would be due; what holds it back is
             // that events are off. networkReturned() takes no flag, so the next step relies on
             // the state this tick left.
             clock.advance(30min);
             subscriptions->tick(false, false);
         },
         4},
        {"the network's return with events off", [&] { subscriptions->networkReturned(); }, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(settledAfter(step.fetches)) << fetches();
    }
    subscriptions->remove(subscriptions->statuses().value(0).id);
}

// A keyring that does not answer at the start (locked, or not yet up at login) is asked again when the
// next fetch is due, and the subscription then works without a restart.
TEST_F(IcsSubscriptionsTest, AnAddressTheKeyringDidNotGiveIsAskedForAgain) {
    server->scriptAlways("/club.ics", fakes::answer(200, fakes::icsFixture("outlook.ics")));
    {
        // This first instance stores the name and the address, and is destroyed before the second
        // one uses the same settings and copies.
        auto subscriptions = start();
        add(*subscriptions, "Club", server->url("club.ics"));
    }
    // The same service name lets it find the address stored above. The 1 s limit turns a silent
    // keyring into a failure well within the 30 s wait.
    IcsAddressKeyring hasty(QStringLiteral("org.pallimar.Test"), scheduler, 1s);
    IcsSubscriptions subscriptions({settings, clock, scheduler, network, hasty, copies.path()});
    // Frozen before restore(), so that the keyring cannot answer the first request for the
    // address.
    fakes::FrozenKeyring frozen;
    ASSERT_TRUE(frozen.frozen());
    subscriptions.restore();
    subscriptions.tick(true, false);
    ASSERT_TRUE(fakes::waitUntil(
        [&] { return subscriptions.statuses().value(0).state == IcsSubscriptionStatus::State::failed; },
        30s));

    frozen.thaw();
    // Makes the next fetch due. The tick after it is not forced, so without this step the
    // subscription would not be tried again yet.
    clock.advance(IcsSubscriptions::refreshInterval);
    subscriptions.tick(true, false);
    // Reaching current takes both the address and a download, so it shows that the keyring was
    // asked a second time by the same instance.
    EXPECT_TRUE(fakes::waitUntil(
        [&] { return subscriptions.statuses().value(0).state == IcsSubscriptionStatus::State::current; },
        30s));
    EXPECT_EQ(titles(subscriptions.events()), QStringList{"Budget review"});
    subscriptions.remove(subscriptions.statuses().value(0).id);
}

} // namespace
