/*
 * Follows the calendars of Evolution Data Server through libecal and keeps their agenda events for
 * the current day. tick() starts the work: the registry connection leads to reloadCalendars(), and
 * a calendar then goes from connectCalendar() through openView() and expand() to expanded(), which
 * stores the events and tells the listener. The steps are asynchronous, so an answer finds its
 * calendar by uid, mostly with a generation number, and is dropped when that calendar has gone or
 * moved on. Time-outs cancel calls that stay silent, and a failed calendar waits for a later
 * tick(). Views only report change; events come from a fresh expansion.
 */
#include "desktopcalendars/eds/EdsDesktopCalendars.h"

#include "calendar/SystemClock.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/QtScheduler.h"

#include <libecal/libecal.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimeZone>

namespace pallimar {
namespace {

// A null string from the library becomes an empty one, so callers need only test isEmpty().
QString text(const char* utf8) {
    return QString::fromUtf8(utf8 ? utf8 : "");
}

QString errorText(const GError* error) {
    return error ? text(error->message) : QStringLiteral("unknown error");
}

// A GObject reference held for a scope.
template <typename T> struct Owned {
    T* object;
    // Takes over the caller's reference and adds none; null is allowed.
    explicit Owned(T* taken)
        : object(taken) {}
    ~Owned() {
        if (object)
            g_object_unref(object);
    }
    // A copy would drop the same reference twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

// The time of an instance as the server resolved it; a floating time is a wall-clock time of `zone`.
QDateTime instant(ICalTime* time, const QTimeZone& zone) {
    if (i_cal_time_is_utc(time))
        return QDateTime::fromSecsSinceEpoch(i_cal_time_as_timet(time), QTimeZone::utc());
    // The seconds are counted in the time's own zone and only shown in `zone`: 09:00 in a zone at
    // UTC+2 is 07:00 UTC, which reads 08:00 where `zone` is at UTC+1.
    if (ICalTimezone* own = i_cal_time_get_timezone(time))
        return QDateTime::fromSecsSinceEpoch(i_cal_time_as_timet_with_zone(time, own), zone);
    gint year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    i_cal_time_get_date(time, &year, &month, &day);
    i_cal_time_get_time(time, &hour, &minute, &second);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone);
}

// Year, month and day are taken as written, without any zone, so an all-day date cannot shift.
QDate date(ICalTime* time) {
    gint year = 0, month = 0, day = 0;
    i_cal_time_get_date(time, &year, &month, &day);
    return QDate(year, month, day);
}

QList<DesktopAttendee> attendees(ICalComponent* event) {
    QList<DesktopAttendee> found;
    // Each property comes with a reference of its own, which `held` drops at the end of the round.
    // The step to the next one uses the iterator inside `event`, so it does not need the property
    // just released.
    for (ICalProperty* property = i_cal_component_get_first_property(event, I_CAL_ATTENDEE_PROPERTY);
         property; property = i_cal_component_get_next_property(event, I_CAL_ATTENDEE_PROPERTY)) {
        Owned<ICalProperty> held(property);
        DesktopAttendee attendee{text(i_cal_property_get_attendee(property)), QString()};
        if (ICalParameter* parameter =
                i_cal_property_get_first_parameter(property, I_CAL_PARTSTAT_PARAMETER)) {
            Owned<ICalParameter> heldParameter(parameter);
            // Other answers leave partStat empty, since declinedByUser() looks for DECLINED alone.
            if (i_cal_parameter_get_partstat(parameter) == I_CAL_PARTSTAT_DECLINED)
                attendee.partStat = QStringLiteral("DECLINED");
        }
        found.append(attendee);
    }
    return found;
}

// A time's seconds for the server's query language.
QByteArray queryTime(const QDateTime& instant) {
    // The query wants UTC: 01:30 on the 5th at UTC+2 is written as 23:30 on the 4th.
    return instant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

} // namespace

// One attempt to reach the source registry and, once it succeeds, the connection itself. While
// `registry` is null the attempt is still running.
struct EdsDesktopCalendars::Registry {
    GCancellable* cancellable = g_cancellable_new();
    ESourceRegistry* registry = nullptr;
    QList<gulong> handlers;
    // 0 is no valid task id, and cancelling an unknown id is harmless, so the time-outs can be
    // cancelled without a test.
    Scheduler::TaskId timeout = 0;

    ~Registry() {
        // Cancelling first ends a connection attempt still under way. The handlers go before the
        // registry is released because they hold a bare pointer to the owner.
        g_cancellable_cancel(cancellable);
        for (const gulong handler : handlers)
            g_signal_handler_disconnect(registry, handler);
        if (registry)
            g_object_unref(registry);
        g_object_unref(cancellable);
    }
};

// All that is kept for one calendar: its description, the connection, the view on it, the tasks
// that wait for it and the events last expanded. A calendar that fails keeps its events, so they
// stay on show until an expansion replaces them.
struct EdsDesktopCalendars::Calendar {
    DesktopCalendar info;
    ESource* source;
    GCancellable* cancellable = g_cancellable_new();
    ECalClient* client = nullptr;
    gulong clientEnded = 0; // the client's "backend-died" handler
    ECalClientView* view = nullptr;
    QList<gulong> viewHandlers;
    // The user's addresses in this calendar: whose attendee entry says whether they declined. The
    // server's own word on it comes with the connection.
    QStringList addresses;
    QString serverAddress;
    QList<AgendaEvent> events;
    // Counts expansions: an answer to an older one is dropped.
    quint64 generation = 0;
    // The cancellable of the latest expansion. It is kept after that expansion ends, because
    // expanded() asks it whether the work was cut short.
    GCancellable* expansion = nullptr;
    Scheduler::TaskId settle = 0;
    Scheduler::TaskId timeout = 0;
    // Set when a connection or view fails or does not answer; tick() tries again on a forced call
    // or a new day.
    bool failed = false;
    bool answered = false; // its day was expanded at least once
    bool followed = false; // and through the present connection

    // Holds its own reference, since reloadCalendars() frees the list the source came from.
    explicit Calendar(ESource* from)
        : source(E_SOURCE(g_object_ref(from))) {}
    ~Calendar() {
        g_cancellable_cancel(cancellable);
        closeView();
        if (expansion) {
            g_cancellable_cancel(expansion);
            g_object_unref(expansion);
        }
        releaseClient();
        g_object_unref(cancellable);
        g_object_unref(source);
    }
    // Does nothing without a view, so the destructor and releaseClient() may both call it.
    void closeView() {
        if (!view)
            return;
        // The handlers go together, as they share one context that is freed with the first of
        // them.
        for (const gulong handler : viewHandlers)
            g_signal_handler_disconnect(view, handler);
        viewHandlers.clear();
        // Released, not stopped: stopping asks the factory and waits for its answer on this thread,
        // while releasing the last reference lets the server drop the view in its own time.
        g_object_unref(view);
        view = nullptr;
    }
    // The view goes before the client it was opened on. Disconnecting the handler also frees its
    // context, and `followed` starts over because a new connection has yet to show that it can
    // serve the day.
    void releaseClient() {
        closeView();
        if (!client)
            return;
        g_signal_handler_disconnect(client, clientEnded);
        g_object_unref(client);
        client = nullptr;
        followed = false;
    }
};

namespace {

// What an asynchronous call needs when it returns: the source, if it still exists, and which
// calendar and which round of it the call belongs to.
struct Pending {
    QPointer<EdsDesktopCalendars> owner;
    QString uid;
    // Stays 0 where the answer is not tied to a round, as for signal handlers, the registry and
    // the server's address.
    quint64 generation = 0;
};

// One expansion's instances, collected as the server hands them over.
struct Expansion {
    QPointer<EdsDesktopCalendars> owner;
    QString uid;
    quint64 generation = 0;
    // The day and addresses are copies, so collectInstance() can work without reading the owner's
    // state on whatever thread it runs.
    CalendarDay day;
    QStringList addresses;
    QList<AgendaEvent> events;
    std::function<void(Expansion&)> done;
};

// Called by the library for one instance at a time. TRUE asks for the next one, so it is returned
// for skipped instances too; FALSE would end the expansion early.
gboolean collectInstance(ICalComponent* event, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                         GError**) {
    auto* expansion = static_cast<Expansion*>(data);
    if (i_cal_component_get_status(event) == I_CAL_STATUS_CANCELLED ||
        declinedByUser(attendees(event), expansion->addresses))
        return TRUE;
    DesktopEventInstance instance;
    instance.uid = text(i_cal_component_get_uid(event));
    instance.summary = text(i_cal_component_get_summary(event));
    instance.allDay = i_cal_time_is_date(start);
    if (instance.allDay) {
        instance.startDate = date(start);
        // An end that is missing as a date, or not after the start, is read as one whole day:
        // start and end both on the 5th become the 5th to the 6th, end exclusive. Without this
        // desktopAgendaEvent() would drop the event as empty.
        instance.endDate = i_cal_time_is_date(end) ? date(end) : instance.startDate.addDays(1);
        if (instance.endDate <= instance.startDate)
            instance.endDate = instance.startDate.addDays(1);
    } else {
        instance.start = instant(start, expansion->day.timeZone());
        instance.end = instant(end, expansion->day.timeZone());
    }
    // expand() asks for more than the day, so the instances that lie wholly on a neighbouring day
    // drop out here.
    if (const std::optional<AgendaEvent> shown = desktopAgendaEvent(instance, expansion->day, expansion->uid))
        expansion->events.append(*shown);
    return TRUE;
}

// Connects `handler` with `context`, which lives as long as the connection.
gulong connectWithContext(gpointer instance, const char* signal, GCallback handler, Pending* context) {
    // GLib runs the notifier when the handler is disconnected or the instance is finalized, so the
    // caller must not delete `context` itself.
    return g_signal_connect_data(
        instance, signal, handler, context,
        [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
}

// The library calls this once it is done with the expansion, which is why `data` is freed from
// here and nowhere else.
void expansionFinished(gpointer data) {
    auto* expansion = static_cast<Expansion*>(data);
    // Handed to the main thread whichever thread the server's library finished on.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [expansion] {
            // Ownership passes to the queued call, so the expansion is freed even when the owner
            // has gone. The owner is tested here, on the main thread, and not on the library's.
            std::unique_ptr<Expansion> owned(expansion);
            if (owned->owner)
                owned->done(*owned);
        },
        Qt::QueuedConnection);
}

} // namespace

// Asks the service for nothing yet; the first tick() with `enabled` does.
EdsDesktopCalendars::EdsDesktopCalendars(SettingsStore& store, const Clock& clock, Scheduler& scheduler,
                                         QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , scheduler_(scheduler)
    , choice_(store) {}

// Releasing the server's objects may run the main loop a little (the registry's does), which may
// deliver a late answer to this very object: it must then find nothing, never a half-destroyed map.
EdsDesktopCalendars::~EdsDesktopCalendars() {
    // A QPointer to this object stays set until the QObject base is destroyed, so callbacks still
    // reach it here. With the map emptied first, current() answers null, and with registry_ moved
    // out the registry's callback stops early.
    std::map<QString, std::unique_ptr<Calendar>> closing = std::exchange(calendars_, {});
    order_.clear();
    closing.clear();
    std::unique_ptr<Registry> registry = std::move(registry_);
}

EdsDesktopCalendars* EdsDesktopCalendars::forThisProgram(SettingsStore& store, QObject* parent) {
    struct Parts {
        SystemClock clock;
        QtScheduler scheduler;
    };
    auto parts = std::make_shared<Parts>();
    auto* made = new EdsDesktopCalendars(store, parts->clock, parts->scheduler, parent);
    // The object refers to the scheduler inside `parts`, so it must keep a share of them for as
    // long as it lives.
    made->ownParts_ = std::move(parts);
    return made;
}

void EdsDesktopCalendars::setOnChange(std::function<void()> onChange) {
    onChange_ = std::move(onChange);
}

void EdsDesktopCalendars::setOnListChange(std::function<void()> onListChange) {
    onListChange_ = std::move(onListChange);
}

// `enabled` counts only when the service is to be started: once started, a disabled tick() stops
// nothing and still follows the change of day. `force` retries what failed without waiting for a
// new day.
void EdsDesktopCalendars::tick(bool enabled, bool force) {
    const CalendarDay today = CalendarDay::today(clock_);
    // The first call is no new day, as day_ is still empty.
    const bool newDay = day_ && !(*day_ == today);
    day_ = today;
    // Starts on the first enabled call, or on a forced one after a failed attempt, which left
    // registry_ null.
    if (!started_ || (!registry_ && force)) {
        if (enabled)
            start();
        return;
    }
    // By identifier: closing a view may deliver other answers, which may change the list.
    for (const QString& uid : QStringList(order_)) {
        const auto found = calendars_.find(uid);
        if (found == calendars_.end())
            continue;
        Calendar& calendar = *found->second;
        // A failed calendar needs a whole new connection, while a working one needs only a view
        // for the new day. One still connecting needs neither: openView() reads day_ when the
        // connection comes.
        if (calendar.failed && (force || newDay))
            connectCalendar(calendar);
        else if (newDay && calendar.client)
            openView(calendar);
    }
}

void EdsDesktopCalendars::start() {
    started_ = true;
    serviceMissing_ = false;
    registry_ = std::make_unique<Registry>();
    auto* pending = new Pending{this, {}, 0};
    e_source_registry_new(
        registry_->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Frees the context on every path out of the callback.
            std::unique_ptr<Pending> call(static_cast<Pending*>(data));
            GError* error = nullptr;
            ESourceRegistry* registry = e_source_registry_new_finish(result, &error);
            if (!call->owner || !call->owner->registry_) {
                // The finish call handed over a reference that nothing else would drop.
                if (registry)
                    g_object_unref(registry);
                g_clear_error(&error);
                return;
            }
            EdsDesktopCalendars& self = *call->owner;
            self.scheduler_.cancel(self.registry_->timeout);
            if (!registry) {
                // Cancelled by the time-out, which said so already.
                if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                    self.reportMissing(errorText(error));
                g_clear_error(&error);
                self.serviceMissing_ = true;
                // Asked again on a wake: the session may still have been starting.
                self.registry_.reset();
                return;
            }
            // The reference passes to the Registry, whose destructor releases it.
            self.registry_->registry = registry;
            self.registryReady(self.registry_.get());
        },
        pending);
    // The time-out only reports and cancels. The cancelled call still returns through the callback
    // above, and that is where serviceMissing_ is set and registry_ dropped.
    registry_->timeout = scheduler_.schedule(answerTimeout, this, [this] {
        reportMissing(QStringLiteral("no answer"));
        if (registry_)
            g_cancellable_cancel(registry_->cancellable);
    });
}

// Logged once per object, so that repeated tries on a desktop without the service do not fill the
// log.
void EdsDesktopCalendars::reportMissing(const QString& why) {
    if (reportedMissing_)
        return;
    reportedMissing_ = true;
    logLine(QStringLiteral("Desktop calendars: none, the desktop's calendar service is not available: %1")
                .arg(why));
}

void EdsDesktopCalendars::registryReady(Registry* registry) {
    // Each signal puts the reload off again, so a burst, such as a new account bringing several
    // calendars, ends in one reload. The bare pointer to this object holds because ~Registry
    // disconnects the handlers.
    const auto onSourcesChanged = +[](ESourceRegistry*, ESource*, gpointer data) {
        auto* self = static_cast<EdsDesktopCalendars*>(data);
        self->scheduler_.cancel(self->reloadTask_);
        self->reloadTask_ = self->scheduler_.schedule(settleDelay, self, [self] { self->reloadCalendars(); });
    };
    for (const char* signal :
         {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
        registry->handlers.append(
            g_signal_connect(registry->registry, signal, G_CALLBACK(onSourcesChanged), this));
    reloadCalendars();
}

// Builds a new map from the enabled sources, carries known calendars over with their connection
// and events, and closes the rest. Runs once when the registry is ready and again after its
// sources change.
void EdsDesktopCalendars::reloadCalendars() {
    if (!registry_ || !registry_->registry)
        return;
    ESourceRegistry* registry = registry_->registry;
    // The user's own addresses: the mail identities, as the desktop's calendar matches invitations.
    QStringList identities;
    GList* mailIdentities = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_MAIL_IDENTITY);
    for (GList* item = mailIdentities; item; item = item->next) {
        auto* identity = E_SOURCE_MAIL_IDENTITY(
            e_source_get_extension(E_SOURCE(item->data), E_SOURCE_EXTENSION_MAIL_IDENTITY));
        if (const QString address = text(e_source_mail_identity_get_address(identity)); !address.isEmpty())
            identities.append(address);
    }
    g_list_free_full(mailIdentities, g_object_unref);

    // `present` has every enabled calendar, `selected` only those also ticked in the desktop.
    // keepOnly() is given the first, so a calendar unticked there for a while does not lose the
    // user's choice here.
    QStringList present;
    QStringList selected;
    std::map<QString, std::unique_ptr<Calendar>> kept;
    GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
    for (GList* item = sources; item; item = item->next) {
        ESource* source = E_SOURCE(item->data);
        const QString uid = text(e_source_get_uid(source));
        present.append(uid);
        auto* selectable = E_SOURCE_SELECTABLE(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
        if (!e_source_selectable_get_selected(selectable))
            continue;
        selected.append(uid);
        // Moving the known calendar out leaves a null entry in calendars_. The entries still set
        // after the loop are the ones that went, which is what `lost` looks for.
        auto found = calendars_.find(uid);
        std::unique_ptr<Calendar> calendar =
            found != calendars_.end() ? std::move(found->second) : std::make_unique<Calendar>(source);
        calendar->info.uid = uid;
        calendar->info.name = text(e_source_get_display_name(source));
        calendar->info.colour = text(e_source_selectable_get_color(selectable));
        // The personal calendars hang off local stubs; an account's calendars off the account.
        const QString parentUID = text(e_source_get_parent(source));
        calendar->info.account.clear();
        if (!parentUID.isEmpty() && !parentUID.endsWith(QLatin1String("-stub")))
            if (ESource* parent = e_source_registry_ref_source(registry, parentUID.toUtf8().constData())) {
                calendar->info.account = text(e_source_get_display_name(parent));
                g_object_unref(parent);
            }
        // Set afresh on each reload. The address the server gave is kept apart in serverAddress
        // and so outlasts it.
        calendar->addresses = identities;
        if (e_source_has_extension(source, E_SOURCE_EXTENSION_WEBDAV_BACKEND)) {
            auto* webdav = E_SOURCE_WEBDAV(e_source_get_extension(source, E_SOURCE_EXTENSION_WEBDAV_BACKEND));
            if (const QString address = text(e_source_webdav_get_email_address(webdav)); !address.isEmpty())
                calendar->addresses.append(address);
        }
        kept.emplace(uid, std::move(calendar));
    }
    g_list_free_full(sources, g_object_unref);

    choice_.keepOnly(present);
    const bool lost = std::any_of(calendars_.begin(), calendars_.end(), [](const auto& entry) {
        return entry.second && !entry.second->events.isEmpty();
    });
    // The calendars that went are closed only once the new list is in place (see the destructor).
    std::map<QString, std::unique_ptr<Calendar>> gone = std::exchange(calendars_, std::move(kept));
    order_ = selected;
    gone.clear();
    // Logged when the list becomes empty, not again on each reload while it stays so.
    if (order_.isEmpty() && !reportedEmpty_)
        logLine(QStringLiteral("Desktop calendars: the desktop has no calendars to show"));
    reportedEmpty_ = order_.isEmpty();
    // Generation 0 marks a calendar that was never asked for. One that is connecting has a higher
    // number and is left alone, and a failed one waits for tick().
    for (auto& [uid, calendar] : calendars_)
        if (!calendar->client && !calendar->failed && calendar->generation == 0)
            connectCalendar(*calendar);
    if (onListChange_)
        onListChange_();
    // New calendars report for themselves when their events arrive; only events that vanished with
    // a calendar need telling here.
    if (lost)
        changed();
}

// The check that an answer is still wanted: null when the calendar has gone or a later step has
// raised its generation. The pointer holds only until calendars_ next changes.
EdsDesktopCalendars::Calendar* EdsDesktopCalendars::current(const QString& uid, quint64 generation) const {
    const auto found = calendars_.find(uid);
    return found != calendars_.end() && found->second->generation == generation ? found->second.get()
                                                                                : nullptr;
}

// Starts a new round for the calendar. Raising the generation makes answers from earlier rounds
// fall through current(), and the events on show stay until the new connection delivers.
void EdsDesktopCalendars::connectCalendar(Calendar& calendar) {
    calendar.failed = false;
    ++calendar.generation;
    auto* pending = new Pending{this, calendar.info.uid, calendar.generation};
    e_cal_client_connect(
        calendar.source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
        static_cast<guint32>(std::chrono::duration_cast<std::chrono::seconds>(answerTimeout).count()),
        calendar.cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> call(static_cast<Pending*>(data));
            GError* error = nullptr;
            EClient* client = e_cal_client_connect_finish(result, &error);
            Calendar* calendar = call->owner ? call->owner->current(call->uid, call->generation) : nullptr;
            // The connection came too late to be used, so its reference is dropped here.
            if (!calendar) {
                if (client)
                    g_object_unref(client);
                g_clear_error(&error);
                return;
            }
            call->owner->scheduler_.cancel(calendar->timeout);
            if (!client) {
                logLine(QStringLiteral("Desktop calendars: calendar %1 did not open: %2")
                            .arg(call->uid, errorText(error)));
                g_clear_error(&error);
                calendar->failed = true;
                return call->owner->changed();
            }
            // Again after a failed view: the connection it had is of no more use.
            calendar->releaseClient();
            // Takes over the reference; releaseClient() drops it.
            calendar->client = E_CAL_CLIENT(client);
            const auto onEnded = +[](EClient*, gpointer data) {
                // Copied: serviceEnded releases the client, and with it this context.
                const Pending context = *static_cast<Pending*>(data);
                if (context.owner)
                    context.owner->serviceEnded(context.uid);
            };
            calendar->clientEnded = connectWithContext(client, "backend-died", G_CALLBACK(onEnded),
                                                       new Pending{call->owner, call->uid, 0});
            call->owner->askServerAddress(*calendar);
            call->owner->openView(*calendar);
        },
        pending);
    // Set one second beyond the wait given to the library, so an answer that uses up that whole
    // wait still gets in. The uid is captured, not the calendar, which may be gone by then.
    calendar.timeout =
        scheduler_.schedule(answerTimeout + std::chrono::seconds(1), this, [this, uid = calendar.info.uid] {
            if (auto found = calendars_.find(uid); found != calendars_.end()) {
                logLine(QStringLiteral("Desktop calendars: calendar %1 did "
                                       "not answer")
                            .arg(uid));
                found->second->failed = true;
                // The late answer, if any, is dropped.
                ++found->second->generation;
                // A cancelled cancellable stays cancelled and would end the next attempt at once,
                // so a fresh one takes its place.
                g_cancellable_cancel(found->second->cancellable);
                g_object_unref(found->second->cancellable);
                found->second->cancellable = g_cancellable_new();
                changed();
            }
        });
}

// Runs from the client's own "backend-died" signal, for a calendar that may have been removed
// meanwhile.
void EdsDesktopCalendars::serviceEnded(const QString& uid) {
    const auto found = calendars_.find(uid);
    if (found == calendars_.end())
        return;
    Calendar& calendar = *found->second;
    logLine(QStringLiteral("Desktop calendars: the service of calendar %1 ended").arg(uid));
    scheduler_.cancel(calendar.settle);
    scheduler_.cancel(calendar.timeout);
    // Its view hears nothing more: the service starts again for a new connection. Only one that
    // served the day is asked for at once, so a service that ends on every question is not
    // started over and over; the others wait for the next retry, as any failure does.
    const bool followed = calendar.followed;
    calendar.releaseClient();
    if (followed)
        return connectCalendar(calendar);
    calendar.failed = true;
    // Answers still on their way from the dead connection are dropped; in the other branch
    // connectCalendar() raises the number itself.
    ++calendar.generation;
    changed();
}

// Asks for the address the server knows the user by, while the view is being opened. No generation
// is attached: openView() and expand() raise it right after, and the address is good for the
// calendar in any round.
void EdsDesktopCalendars::askServerAddress(Calendar& calendar) {
    auto* pending = new Pending{this, calendar.info.uid, 0};
    e_client_get_backend_property(
        E_CLIENT(calendar.client), E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, calendar.cancellable,
        [](GObject* client, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> call(static_cast<Pending*>(data));
            gchar* address = nullptr;
            const bool answered =
                e_client_get_backend_property_finish(E_CLIENT(client), result, &address, nullptr);
            const QString found = answered ? text(address) : QString();
            g_free(address);
            if (!call->owner || found.isEmpty())
                return;
            // Only an address not known before calls for a new expansion, since it may turn shown
            // events into declined ones.
            if (auto calendar = call->owner->calendars_.find(call->uid);
                calendar != call->owner->calendars_.end() && calendar->second->serverAddress != found) {
                calendar->second->serverAddress = found;
                call->owner->expandSoon(call->uid);
            }
        },
        pending);
}

// Replaces the view by one for day_, and needs a connected client. Used for a fresh connection and
// for a new day.
void EdsDesktopCalendars::openView(Calendar& calendar) {
    calendar.closeView();
    if (!day_)
        day_ = CalendarDay::today(clock_);
    // Times without a zone are resolved in the client's default zone, so it has to be the day's
    // before anything is expanded. The lookup gives null for a zone name libical does not know.
    if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(day_->timeZone().id().constData()))
        e_cal_client_set_default_timezone(calendar.client, zone);
    // Covers the same widened range as expand(), so a change to anything it can return is heard.
    // For a day from 00:00 on the 5th to 00:00 on the 6th at UTC+2, the query runs from 22:00 UTC
    // on the 3rd to 22:00 UTC on the 6th.
    const QByteArray query = "(occur-in-time-range? (make-time \"" + queryTime(day_->start().addDays(-1)) +
                             "\") (make-time \"" + queryTime(day_->end().addDays(1)) + "\"))";
    ++calendar.generation;
    auto* pending = new Pending{this, calendar.info.uid, calendar.generation};
    e_cal_client_get_view(
        calendar.client, query.constData(), calendar.cancellable,
        [](GObject* client, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> call(static_cast<Pending*>(data));
            GError* error = nullptr;
            ECalClientView* view = nullptr;
            const bool made = e_cal_client_get_view_finish(E_CAL_CLIENT(client), result, &view, &error);
            Calendar* calendar = call->owner ? call->owner->current(call->uid, call->generation) : nullptr;
            if (!calendar) {
                if (view)
                    g_object_unref(view);
                g_clear_error(&error);
                return;
            }
            if (!made) {
                logLine(QStringLiteral("Desktop calendars: no view of calendar %1: %2")
                            .arg(call->uid, errorText(error)));
                g_clear_error(&error);
                // The client is kept for now; the next retry connects again and replaces it.
                calendar->failed = true;
                return call->owner->changed();
            }
            calendar->view = view;
            // The view is only the server's word that something changed: the day's instances are
            // expanded afresh, which is what resolves recurrences and their exceptions.
            const auto onChange = +[](ECalClientView*, gpointer, gpointer data) {
                auto* owner = static_cast<Pending*>(data);
                if (owner->owner)
                    owner->owner->expandSoon(owner->uid);
            };
            auto* context = new Pending{call->owner, call->uid, 0};
            // Only the first handler gets the notifier that deletes the shared context; with one
            // on each it would be deleted three times.
            bool first = true;
            for (const char* signal : {"objects-added", "objects-modified", "objects-removed"}) {
                calendar->viewHandlers.append(
                    first ? connectWithContext(view, signal, G_CALLBACK(onChange), context)
                          : g_signal_connect_data(view, signal, G_CALLBACK(onChange), context, nullptr,
                                                  GConnectFlags(0)));
                first = false;
            }
            // Without this flag change the view would first report the events that already exist,
            // and cause a second expansion besides the one below.
            e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
            e_cal_client_view_start(view, &error);
            g_clear_error(&error);
            // Comes last, so a change made while the day is being expanded is already listened for
            // and leads to another expansion.
            call->owner->expand(*calendar);
        },
        pending);
}

// Each call starts the delay again, so several changes in quick succession cost one expansion,
// after the last of them.
void EdsDesktopCalendars::expandSoon(const QString& uid) {
    const auto found = calendars_.find(uid);
    if (found == calendars_.end())
        return;
    Calendar& calendar = *found->second;
    scheduler_.cancel(calendar.settle);
    calendar.settle = scheduler_.schedule(settleDelay, this, [this, uid] {
        // Without a view, one is on its way (a new day's) and expands when it comes: expanding now
        // would supersede it, and the calendar would hear of no change until the next day.
        if (auto again = calendars_.find(uid); again != calendars_.end() && again->second->view)
            expand(*again->second);
    });
}

// Asks for the day's instances afresh. Needs a client and day_ to be set, which an open view
// implies. An expansion still running is cancelled, and its result is dropped by the raised
// generation.
void EdsDesktopCalendars::expand(Calendar& calendar) {
    if (calendar.expansion) {
        g_cancellable_cancel(calendar.expansion);
        g_object_unref(calendar.expansion);
    }
    calendar.expansion = g_cancellable_new();
    ++calendar.generation;
    QStringList addresses = calendar.addresses;
    if (!calendar.serverAddress.isEmpty())
        addresses.append(calendar.serverAddress);
    // The library works on this object until it calls expansionFinished(), which then owns it.
    // `done` runs only while the owner exists.
    auto* expansion = new Expansion{
        this, calendar.info.uid, calendar.generation, *day_, addresses, {}, [](Expansion& done) {
            done.owner->expanded(done.uid, done.generation, std::move(done.events));
        }};
    // A day on either side: the server misses an instance that starts, in its own zone, on the
    // date before the range even where it ends inside it. The day's own rule then picks.
    e_cal_client_generate_instances(calendar.client, day_->start().addDays(-1).toSecsSinceEpoch(),
                                    day_->end().addDays(1).toSecsSinceEpoch(), calendar.expansion,
                                    collectInstance, expansion, expansionFinished);
    scheduler_.cancel(calendar.timeout);
    // Cancelling is enough: the library then ends the expansion, and expanded() sees the cancelled
    // flag. The generation stays as it is so that this last call gets through.
    calendar.timeout = scheduler_.schedule(answerTimeout, this, [this, uid = calendar.info.uid] {
        if (auto found = calendars_.find(uid); found != calendars_.end() && found->second->expansion) {
            logLine(QStringLiteral("Desktop calendars: calendar %1 did not answer").arg(uid));
            g_cancellable_cancel(found->second->expansion);
        }
    });
}

// Takes the result of the latest expansion, on the main thread.
void EdsDesktopCalendars::expanded(const QString& uid, quint64 generation, QList<AgendaEvent> events) {
    Calendar* answered = current(uid, generation);
    if (!answered)
        return;
    Calendar& calendar = *answered;
    scheduler_.cancel(calendar.timeout);
    // Set even for a cancelled expansion, so that answer() does not wait for a calendar that timed
    // out.
    calendar.answered = true;
    // A cancelled expansion stopped part-way: keep what was shown.
    if (g_cancellable_is_cancelled(calendar.expansion))
        return;
    // Only a complete expansion counts as serving the day; serviceEnded() relies on this to decide
    // whether to reconnect at once.
    calendar.followed = true;
    // A change on another day expands to the same list, and then the listener is not disturbed.
    if (calendar.events == events)
        return;
    calendar.events = std::move(events);
    changed();
}

void EdsDesktopCalendars::changed() {
    if (onChange_)
        onChange_();
}

// Joins the events in the desktop's calendar order. Hidden calendars are followed as well and only
// left out here, so showing one again needs no question to the server.
QList<AgendaEvent> EdsDesktopCalendars::events() const {
    QList<AgendaEvent> shown;
    for (const QString& uid : order_)
        if (const auto found = calendars_.find(uid); found != calendars_.end() && choice_.shown(uid))
            shown.append(found->second->events);
    return shown;
}

// One shown calendar that has not failed is enough for working, even while it is still connecting.
// With two shown, one failed gives working and both failed gives failing; with none shown the
// state is unused.
SourceState EdsDesktopCalendars::state() const {
    SourceState state = SourceState::unused;
    for (const QString& uid : order_)
        if (const auto found = calendars_.find(uid); found != calendars_.end() && choice_.shown(uid)) {
            if (!found->second->failed)
                return SourceState::working;
            state = SourceState::failing;
        }
    return state;
}

// The missing service is tested first, because registry_ is null then too and would read as
// pending. A failed calendar counts as having answered, and hidden ones are waited for like the
// rest.
EdsDesktopCalendars::Answer EdsDesktopCalendars::answer() const {
    if (serviceMissing_)
        return Answer::noService;
    if (!registry_ || !registry_->registry)
        return Answer::pending;
    for (const QString& uid : order_)
        if (const auto found = calendars_.find(uid);
            found != calendars_.end() && !found->second->answered && !found->second->failed)
            return Answer::pending;
    return Answer::complete;
}

QList<DesktopCalendar> EdsDesktopCalendars::calendars() const {
    QList<DesktopCalendar> listed;
    for (const QString& uid : order_)
        if (const auto found = calendars_.find(uid); found != calendars_.end()) {
            DesktopCalendar calendar = found->second->info;
            // `info` does not follow the user's choice, so the flag is filled in on the copy.
            calendar.shown = choice_.shown(uid);
            listed.append(calendar);
        }
    return listed;
}

// No server is asked: events() and state() read the choice anew when the listeners call them. Both
// listeners run even if the choice was already so.
void EdsDesktopCalendars::setShown(const QString& uid, bool shown) {
    choice_.setShown(uid, shown);
    if (onListChange_)
        onListChange_();
    changed();
}

} // namespace pallimar
