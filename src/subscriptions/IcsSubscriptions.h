#pragma once

#include "calendar/AgendaSource.h"
#include "calendar/CalendarDay.h"
#include "core/AppError.h"
#include "ics/IcsDownload.h"
#include "ics/IcsFeed.h"

#include <QDateTime>
#include <QObject>

#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pallimar {

class Clock;
class IcsAddressKeyring;
class Scheduler;
class SettingsStore;

// What the calendars window shows of one subscription.
struct IcsSubscriptionStatus {
    enum class State { waiting, downloading, current, failed };
    QString id;
    QString name;
    State state = State::waiting;
    QDateTime updated;             // when the copy shown was downloaded or last confirmed unchanged
    std::optional<AppError> error; // the last failure, in state failed
    bool hasCopy = false;          // a kept copy is shown meanwhile
};

// The user's ICS subscriptions as one source of the agenda. Names and ids live in the settings, each
// address in the keyring, and the last good copy of each feed, with its validators, in a private
// folder, so that a start without network still shows the day's events. Feeds are fetched at the first
// tick, every 15 minutes, on a forced tick (wake) and when the network returns; each is parsed once
// per download, and a failing one keeps its last copy and leaves the others alone.
class IcsSubscriptions final : public QObject, public AgendaSource {
    Q_OBJECT
public:
    static constexpr milliseconds refreshInterval{15 * 60 * 1000};
    static constexpr auto settingsKey = "calendarSubscriptions";

    struct Parts {
        SettingsStore& settings;
        const Clock& clock;
        Scheduler& scheduler;
        QNetworkAccessManager& network;
        IcsAddressKeyring& keyring;
        QString copiesFolder; // made private (0700) when first written
        IcsDownloadLimits limits = {};
    };

    explicit IcsSubscriptions(Parts parts, QObject* parent = nullptr);
    ~IcsSubscriptions() override;

    void setOnChange(std::function<void()> onChange) override;
    void restore() override;
    void tick(bool enabled, bool force) override;
    QList<AgendaEvent> events() const override;
    // In use with a subscription; failing while every one of them fails.
    SourceState state() const override;
    // The first feed's error while every feed fails.
    std::optional<AppError> failure() const override;

    QList<IcsSubscriptionStatus> statuses() const;

    // Stores the address in the keyring, then the name in the settings, then fetches. `done` gets the
    // keyring's or the settings' failure, and nothing is added then.
    void add(const QString& name, const IcsAddress& address, std::function<void(Status)> done);
    // Forgets the subscription: its address, its name and its kept copy.
    void remove(const QString& id);

    // Called when the network comes back.
    void networkReturned();

private:
    struct Feed;

    void loadAddress(Feed& feed);
    void fetch(Feed& feed);
    void received(const QString& id, Result<IcsResponse> response);
    void keepCopy(const Feed& feed, const QByteArray& body);
    void restoreCopy(Feed& feed);
    QString copyPath(const QString& id, const char* extension) const;
    Status saveList();
    void recompute();
    void changed();

    Parts parts_;
    std::function<void()> onChange_;
    std::vector<std::unique_ptr<Feed>> feeds_;
    std::optional<CalendarDay> day_;
    QList<AgendaEvent> events_;
    bool enabled_ = false;
    bool changePending_ = false;
};

} // namespace pallimar
