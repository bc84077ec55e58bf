// The private module `pallimar-calendars.so`: the day's events of an export's --calendar sources.
#include "app/ExportCalendars.h"
#include "calendar/AgendaSource.h"
#include "core/Clock.h"
#include "core/FileSystem.h"
#include "core/QtScheduler.h"
#include "core/SettingsStore.h"
#include "desktopcalendars/eds/EdsDesktopCalendars.h"
#include "ics/IcsDownload.h"
#include "ics/IcsError.h"
#include "ics/IcsFeed.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cerrno>

namespace pallimar {
namespace {

// The feed at an address. The export is a one-shot command with no event loop of its own yet, so it
// waits here; the download's own time-outs bound the wait.
Result<QByteArray> download(const QString& source) {
    const Result<IcsAddress> address = icsAddress(source);
    if (!address)
        return std::unexpected(address.error());
    QNetworkAccessManager network;
    QtScheduler scheduler;
    QEventLoop loop;
    std::optional<Result<IcsResponse>> answer;
    // Typed on the command line, a plain http address is the user's explicit choice.
    const std::unique_ptr<IcsDownload> running = IcsDownload::start(
        network, scheduler, IcsRequest{address->url, {}, true}, [&](Result<IcsResponse> got) {
            answer = std::move(got);
            loop.quit();
        });
    if (!answer)
        loop.exec();
    if (!*answer)
        return std::unexpected(answer->error());
    return std::move((*answer)->body);
}

Result<QByteArray> readFile(const QString& path) {
    Result<QByteArray> bytes = readRegularFile(path, IcsFeed::maxBytes, Links::follow);
    if (!bytes && bytes.error().code == EFBIG)
        return std::unexpected(icsTooLarge(IcsFeed::maxBytes));
    return bytes;
}

Result<QByteArray> feedBytes(const QString& source) {
    static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!address.match(source).hasMatch())
        return readFile(source);
    const QUrl url(source);
    if (url.isLocalFile())
        return readFile(url.toLocalFile());
    return download(source);
}

// The user's choice of desktop calendars as stored, read once: the export never writes settings.
class SettingsAsStored final : public SettingsStore {
public:
    SettingsAsStored()
        : SettingsStore(stored()) {}

protected:
    Status persist(const QJsonObject&) override { return {}; }

private:
    static QJsonObject stored() {
        const std::unique_ptr<JsonSettingsStore> settings =
            JsonSettingsStore::open(JsonSettingsStore::defaultPath());
        const QString key = DesktopCalendarChoice::settingsKey;
        QJsonObject values;
        if (const std::optional<QStringList> hidden = settings->stringList(key))
            values.insert(key, QJsonArray::fromStringList(*hidden));
        return values;
    }
};

// The export's day, whatever the date today.
class DayClock final : public Clock {
public:
    explicit DayClock(const CalendarDay& day)
        : day_(day) {}
    QDateTime now() const override { return day_.start(); }
    QTimeZone timeZone() const override { return day_.timeZone(); }

private:
    CalendarDay day_;
};

// The day as the tray program's desktop source gives it, once every calendar has answered. That source
// says when events change, not when a calendar answered with none, so it is asked until it has; each of
// its waits on the service is bounded, and so, for safety, is the whole.
Result<QList<AgendaEvent>> desktopEvents(const CalendarDay& day) {
    SettingsAsStored settings;
    const DayClock clock(day);
    QtScheduler scheduler;
    EdsDesktopCalendars calendars(settings, clock, scheduler);
    calendars.tick(true, true);
    QElapsedTimer waited;
    waited.start();
    const milliseconds longest = 3 * EdsDesktopCalendars::answerTimeout + std::chrono::seconds(5);
    QEventLoop loop;
    QTimer poll;
    poll.callOnTimeout(&loop, [&] {
        if (calendars.answer() != EdsDesktopCalendars::Answer::pending || waited.hasExpired(longest.count()))
            loop.quit();
    });
    poll.start(std::chrono::milliseconds(25));
    loop.exec();
    switch (calendars.answer()) {
    case EdsDesktopCalendars::Answer::complete:
        return calendars.events();
    case EdsDesktopCalendars::Answer::noService:
        return std::unexpected(platformError(
            QStringLiteral("usługa kalendarzy pulpitu (Evolution Data Server) jest niedostępna")));
    case EdsDesktopCalendars::Answer::pending:
        break;
    }
    return std::unexpected(
        platformError(QStringLiteral("usługa kalendarzy pulpitu nie odpowiedziała na czas")));
}

Result<QList<AgendaEvent>> eventsOf(const QString& source, const CalendarDay& day) {
    if (source == QLatin1String("desktop"))
        return desktopEvents(day);
    const Result<QByteArray> bytes = feedBytes(source);
    if (!bytes)
        return std::unexpected(bytes.error());
    const Result<IcsFeed> feed = IcsFeed::parse(*bytes);
    if (!feed)
        return std::unexpected(feed.error());
    return feed->eventsOn(day);
}

} // namespace
} // namespace pallimar

extern "C" __attribute__((visibility("default"))) void
pallimar_export_events(const QStringList& sources, const pallimar::CalendarDay& day,
                       pallimar::ExportEvents& result) {
    static_assert(std::is_same_v<decltype(pallimar_export_events), pallimar::ExportEventsEntry>);
    QList<QList<pallimar::AgendaEvent>> bySource;
    for (const QString& source : sources) {
        pallimar::Result<QList<pallimar::AgendaEvent>> events = pallimar::eventsOf(source, day);
        if (!events) {
            result = std::unexpected(pallimar::CalendarSourceError{source, events.error()});
            return;
        }
        bySource.append(std::move(*events));
    }
    result = pallimar::mergedAgenda(bySource);
}
