/*
 * Keeps the list of subscribed calendars and turns their last good copies into one list of events
 * for the current day. A feed comes from a settings entry (restore) or from the user (add); once
 * its address is known, fetch downloads it, and received parses the answer, keeps it on disk and
 * has recompute rebuild the events. Address reads and downloads answer later, so their callbacks
 * carry the feed's id and look it up again, as it may have been removed meanwhile. tick drives the
 * refreshes and the change of day, and changed tells the listener.
 */
#include "subscriptions/IcsSubscriptions.h"

#include "app/Folders.h"
#include "core/Clock.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SettingsStore.h"
#include "l10n/ErrorText.h"
#include "subscriptions/IcsAddressKeyring.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <utility>

namespace pallimar {

namespace {

// Validators are short; a bigger side file is not ours.
constexpr qint64 largestValidatorsFile = 64 * 1024;

// Two 32-bit numbers, each padded to 8 lower-case hex digits, give the 16 digits isId() asks for:
// 0x2a becomes "0000002a".
QString newId() {
    QString id;
    for (int i = 0; i < 2; ++i)
        id += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return id;
}

// Ids read back from the settings become part of file names in copyPath(), so a text holding a
// slash or a dot is turned down here.
bool isId(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{16}$"));
    return hex.match(text).hasMatch();
}

} // namespace

// Held by unique_ptr in feeds_, so a Feed& stays valid when the vector grows. Without a request it
// cannot be fetched; without a feed it adds no events.
struct IcsSubscriptions::Feed {
    QString id;
    QString name;
    std::optional<IcsRequest> request; // once the address is read from the keyring
    bool addressUnread = false;        // the keyring failed to answer: asked again when a fetch is due
    std::optional<IcsFeed> feed;       // the last good copy
    IcsValidators validators;          // of that copy
    // Stays set while a retry runs; only a usable answer in received() clears it.
    std::optional<AppError> error;
    QDateTime updated;
    // Start of the last fetch, or the time the keyring failed; invalid before either, which tick()
    // takes as due.
    QDateTime lastAttempt;
    // Set while a download runs and null otherwise; destroyed together with the feed.
    std::unique_ptr<IcsDownload> download;
};

IcsSubscriptions::IcsSubscriptions(Parts parts, QObject* parent)
    : QObject(parent)
    , parts_(std::move(parts)) {}

// Defined here, where Feed is complete, because destroying the unique_ptrs needs its full type.
IcsSubscriptions::~IcsSubscriptions() = default;

void IcsSubscriptions::setOnChange(std::function<void()> onChange) {
    onChange_ = std::move(onChange);
}

void IcsSubscriptions::restore() {
    // Each entry is "id:name"; the id is ours, the name the user's.
    for (const QString& entry :
         parts_.settings.stringList(QLatin1String(settingsKey)).value_or(QStringList())) {
        // Only the first colon separates, so a name may hold more: "0123456789abcdef:Work: team"
        // splits at index 16 into the id and "Work: team".
        const qsizetype colon = entry.indexOf(u':');
        if (colon < 0 || !isId(entry.left(colon)))
            continue;
        auto feed = std::make_unique<Feed>();
        feed->id = entry.left(colon);
        feed->name = entry.mid(colon + 1);
        restoreCopy(*feed);
        feeds_.push_back(std::move(feed));
        // Asked for after the feed is in the list, because the answer looks it up there by id.
        loadAddress(*feeds_.back());
    }
    recompute();
    changed();
}

void IcsSubscriptions::tick(bool enabled, bool force) {
    enabled_ = enabled;
    // Checked before `enabled`, so the events follow the date even while fetching is off. An empty
    // day_ differs from today and so also leads to a recompute.
    if (day_ != CalendarDay::today(parts_.clock)) {
        recompute();
        changed();
    }
    if (!enabled)
        return;
    const QDateTime now = parts_.clock.now();
    for (const auto& feed : feeds_) {
        // Counted from the last attempt, not the last success, so a failing feed waits the full
        // interval too. After an attempt at 10:00:00, a tick at 10:14:59 (899,000 ms) is too early
        // and one at 10:15:00 (900,000 ms) is due.
        const bool due = force || !feed->lastAttempt.isValid() ||
                         feed->lastAttempt.msecsTo(now) >= refreshInterval.count();
        if (!due || feed->download)
            continue;
        if (feed->request) {
            fetch(*feed);
        } else if (std::exchange(feed->addressUnread, false)) {
            loadAddress(*feed); // a failure marks the attempt's time again
        }
    }
}

QList<AgendaEvent> IcsSubscriptions::events() const {
    return events_;
}

QList<IcsSubscriptionStatus> IcsSubscriptions::statuses() const {
    QList<IcsSubscriptionStatus> out;
    for (const auto& feed : feeds_) {
        using State = IcsSubscriptionStatus::State;
        // The order decides: a running download hides an earlier error, and an error hides the
        // copy, which hasCopy still reports.
        const State state = feed->download ? State::downloading
                            : feed->error  ? State::failed
                            : feed->feed   ? State::current
                                           : State::waiting;
        out.append({feed->id, feed->name, state, feed->updated, feed->error, feed->feed.has_value()});
    }
    return out;
}

SourceState IcsSubscriptions::state() const {
    if (feeds_.empty())
        return SourceState::unused;
    // all_of is true for an empty list, hence the return above. Errors outlast the start of a
    // retry, so the state does not flip to working while one is running.
    const bool allFailing =
        std::all_of(feeds_.begin(), feeds_.end(), [](const auto& feed) { return feed->error.has_value(); });
    return allFailing ? SourceState::failing : SourceState::working;
}

std::optional<AppError> IcsSubscriptions::failure() const {
    return state() == SourceState::failing ? feeds_.front()->error : std::nullopt;
}

void IcsSubscriptions::add(const QString& name, const IcsAddress& address, std::function<void(Status)> done) {
    const QString id = newId();
    const QString shownName = agendaTitle(name);
    // Only the encoded URL is stored; loadAddress() parses it again and derives plainHttp from it.
    parts_.keyring.save(id, QString::fromUtf8(address.url.toEncoded()),
                        [this, id, shownName, address, done](Status saved) {
                            if (!saved)
                                return done(saved);
                            auto feed = std::make_unique<Feed>();
                            feed->id = id;
                            feed->name = shownName;
                            feed->request = IcsRequest{address.url, {}, address.plainHttp};
                            feeds_.push_back(std::move(feed));
                            // saveList() writes what is in feeds_, so the feed is added first and
                            // taken out again on failure, along with the address already stored.
                            if (Status listed = saveList(); !listed) {
                                feeds_.pop_back();
                                parts_.keyring.remove(id, [](Status) {});
                                return done(listed);
                            }
                            logLine(QStringLiteral("calendar subscription \"%1\" added").arg(shownName));
                            // fetch() also calls changed(), so the new feed needs no call of its
                            // own.
                            fetch(*feeds_.back());
                            done({});
                        });
}

void IcsSubscriptions::remove(const QString& id) {
    const auto found =
        std::find_if(feeds_.begin(), feeds_.end(), [&](const auto& feed) { return feed->id == id; });
    if (found == feeds_.end())
        return;
    // Copied because erase() destroys the feed, and with it any download still running.
    const QString name = (*found)->name;
    feeds_.erase(found);
    if (Status listed = saveList(); !listed)
        logLine(QStringLiteral("calendar subscription \"%1\" not removed from the settings: %2")
                    .arg(name, logText(listed.error())));
    parts_.keyring.remove(id, [name](Status removed) {
        if (!removed)
            logLine(QStringLiteral("address of calendar subscription \"%1\" left in the keyring: %2")
                        .arg(name, logText(removed.error())));
    });
    for (const char* extension : {"ics", "json"})
        QFile::remove(copyPath(id, extension));
    logLine(QStringLiteral("calendar subscription \"%1\" removed").arg(name));
    recompute();
    changed();
}

void IcsSubscriptions::networkReturned() {
    if (!enabled_)
        return;
    // The refresh interval is ignored here. Feeds whose address is not read yet are left to
    // tick().
    for (const auto& feed : feeds_)
        if (feed->request && !feed->download)
            fetch(*feed);
}

void IcsSubscriptions::loadAddress(Feed& feed) {
    parts_.keyring.load(feed.id, [this, id = feed.id](Result<std::optional<QString>> address) {
        const auto found =
            std::find_if(feeds_.begin(), feeds_.end(), [&](const auto& feed) { return feed->id == id; });
        if (found == feeds_.end())
            return;
        Feed& feed = **found;
        if (!address) {
            // A keyring locked or not yet started at login: the address is asked for again later.
            feed.error = address.error();
            feed.addressUnread = true;
            feed.lastAttempt = parts_.clock.now();
        } else if (!*address) {
            // addressUnread stays false here and for an address that does not parse, so tick()
            // does not ask the keyring again.
            feed.error = platformError(QStringLiteral(
                "Adresu tego kalendarza nie ma w pęku kluczy. Usuń subskrypcję i dodaj ją ponownie."));
        } else if (const Result<IcsAddress> parsed = icsAddress(**address); !parsed) {
            feed.error = parsed.error();
        } else {
            feed.request = IcsRequest{parsed->url, {}, parsed->plainHttp};
            // While disabled the request just waits; with no attempt recorded, the first enabled
            // tick finds the feed due.
            if (enabled_)
                fetch(feed);
        }
        if (feed.error)
            logLine(QStringLiteral("calendar subscription \"%1\": %2").arg(feed.name, logText(*feed.error)));
        changed();
    });
}

void IcsSubscriptions::fetch(Feed& feed) {
    feed.lastAttempt = parts_.clock.now();
    // A copy, so that validators are added for this download only and the stored request stays
    // without them.
    IcsRequest request = *feed.request;
    // Validators go out only with a copy in hand: a "not modified" answer carries no calendar to
    // show.
    if (feed.feed)
        request.validators = feed.validators;
    // The callback must not run before start() returns, since received() takes the download out of
    // feed.download.
    feed.download = IcsDownload::start(
        parts_.network, parts_.scheduler, request,
        [this, id = feed.id](Result<IcsResponse> response) { received(id, std::move(response)); },
        parts_.limits);
    changed();
}

void IcsSubscriptions::received(const QString& id, Result<IcsResponse> response) {
    const auto found =
        std::find_if(feeds_.begin(), feeds_.end(), [&](const auto& feed) { return feed->id == id; });
    if (found == feeds_.end())
        return;
    Feed& feed = **found;
    // The download is still on the stack that called us.
    feed.download.release()->deleteLater();
    // A placeholder, read only after the branches for a failed and an unmodified response are
    // ruled out.
    Result<IcsFeed> parsed = std::unexpected(AppError{});
    if (response && !response->notModified)
        parsed = IcsFeed::parse(response->body);
    if (!response) {
        feed.error = response.error();
    } else if (response->notModified) {
        // The copy and its validators still hold; only the time of confirmation moves.
        feed.error.reset();
        feed.updated = parts_.clock.now();
    } else if (!parsed) {
        feed.error = parsed.error();
    } else {
        feed.feed = std::move(*parsed);
        feed.validators = response->validators;
        feed.error.reset();
        feed.updated = parts_.clock.now();
        // Comes after validators and updated are set, because keepCopy() writes both from the
        // feed.
        keepCopy(feed, response->body);
        recompute();
    }
    if (feed.error)
        logLine(QStringLiteral("calendar subscription \"%1\" not updated: %2")
                    .arg(feed.name, logText(*feed.error)));
    changed();
}

void IcsSubscriptions::keepCopy(const Feed& feed, const QByteArray& body) {
    const QJsonObject validators{
        {QStringLiteral("etag"), QString::fromLatin1(feed.validators.etag)},
        {QStringLiteral("lastModified"), QString::fromLatin1(feed.validators.lastModified)},
        {QStringLiteral("updated"), feed.updated.toMSecsSinceEpoch()}};
    Status kept = ensurePrivateFolder(parts_.copiesFolder);
    // The body goes first and a failure stops the rest, so new validators are never written when
    // their body was not.
    if (kept)
        kept = writePrivateFile(copyPath(feed.id, "ics"), body);
    if (kept)
        kept = writePrivateFile(copyPath(feed.id, "json"),
                                QJsonDocument(validators).toJson(QJsonDocument::Compact));
    if (!kept)
        logLine(QStringLiteral("copy of calendar subscription \"%1\" not kept: %2")
                    .arg(feed.name, logText(kept.error())));
}

void IcsSubscriptions::restoreCopy(Feed& feed) {
    // Our own files: a link at their names is not followed.
    const Result<QByteArray> body =
        readRegularFile(copyPath(feed.id, "ics"), IcsFeed::maxBytes, Links::refuse);
    // Without a readable, parsable body the validators are not loaded either, and the next fetch
    // asks for the whole calendar.
    if (!body)
        return;
    Result<IcsFeed> parsed = IcsFeed::parse(*body);
    if (!parsed)
        return;
    feed.feed = std::move(*parsed);
    const Result<QByteArray> side =
        readRegularFile(copyPath(feed.id, "json"), largestValidatorsFile, Links::refuse);
    // A missing or broken side file gives an empty object: the copy is still shown, but with empty
    // validators and no update time.
    const QJsonObject validators = side ? QJsonDocument::fromJson(*side).object() : QJsonObject();
    feed.validators = {validators.value(QLatin1String("etag")).toString().toLatin1(),
                       validators.value(QLatin1String("lastModified")).toString().toLatin1()};
    // JSON numbers are doubles, which hold whole milliseconds exactly up to 2^53, far beyond
    // present dates of about 1.7e12.
    if (const QJsonValue updated = validators.value(QLatin1String("updated")); updated.isDouble())
        feed.updated = QDateTime::fromMSecsSinceEpoch(qint64(updated.toDouble()));
}

QString IcsSubscriptions::copyPath(const QString& id, const char* extension) const {
    return QDir(parts_.copiesFolder)
        .filePath(QStringLiteral("calendar-%1.%2").arg(id, QLatin1String(extension)));
}

Status IcsSubscriptions::saveList() {
    QStringList entries;
    // The id holds no colon, so restore() can split at the first one whatever the name contains.
    for (const auto& feed : feeds_)
        entries << feed->id + u':' + feed->name;
    return parts_.settings.setStringList(QLatin1String(settingsKey), entries);
}

void IcsSubscriptions::recompute() {
    // Stored with the events so that tick() can see when they belong to a past day.
    day_ = CalendarDay::today(parts_.clock);
    events_.clear();
    // Events are appended feed by feed in list order, not merged by time.
    for (const auto& feed : feeds_)
        if (feed->feed)
            events_ += feed->feed->eventsOn(*day_);
}

// Told from the event loop, once for a burst of changes: a change made within the app's own tick
// must not start another update cycle inside it.
void IcsSubscriptions::changed() {
    if (std::exchange(changePending_, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the callback, so a change made inside it queues another call instead
            // of being lost.
            changePending_ = false;
            if (onChange_)
                onChange_();
        },
        Qt::QueuedConnection);
}

} // namespace pallimar
