#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/CalendarDay.h"
#include "core/AppError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pallimar {

// What an agenda was fetched for: the OAuth client, the chosen calendars and the day.
struct OfflineAgendaKey {
    QString clientID;
    QStringList calendarIDs; // in code-point order
    CalendarDay day;

    friend bool operator==(const OfflineAgendaKey&, const OfflineAgendaKey&) = default;
};

// Today's last fetched agenda, kept in one private file so that a start, or a fetch that finds no
// network, still shows the day's events. It is only ever handed out for the key it was saved with.
// Event titles are private: the file is the user's alone (written through `write`), and no title
// reaches the log.
class OfflineAgenda {
public:
    // Writes a file readable by the user alone, replacing any earlier one in one step.
    using PrivateWriter = std::function<Status(const QString& path, const QByteArray& data)>;

    OfflineAgenda(QString path, PrivateWriter write);

    // The saved agenda when it was saved for `key`; nothing otherwise, or when the file is unreadable.
    // Events that do not overlap the key's day are left out.
    std::optional<QList<AgendaEvent>> load(const OfflineAgendaKey& key) const;
    void save(const OfflineAgendaKey& key, const QList<AgendaEvent>& events);
    // Forgets the saved agenda (whenever it can no longer be shown). Cheap to repeat: the file is
    // looked for again only after a save.
    void remove();

    const QString& path() const { return path_; }

private:
    QString path_;
    PrivateWriter write_;
    QByteArray lastWritten_; // skips rewriting the same bytes every refresh
    bool removed_ = false;   // removed, or tried and said so in the log, since the last save
};

} // namespace pallimar
