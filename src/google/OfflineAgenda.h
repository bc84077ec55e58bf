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
    std::optional<QList<AgendaEvent>> load(const OfflineAgendaKey& key) const;
    void save(const OfflineAgendaKey& key, const QList<AgendaEvent>& events);
    // Forgets the saved agenda (after a disconnect, or when the account needs a new sign-in).
    void remove();

    const QString& path() const { return path_; }

private:
    QString path_;
    PrivateWriter write_;
    QByteArray lastWritten_; // skips rewriting the same bytes every refresh
};

} // namespace pallimar
