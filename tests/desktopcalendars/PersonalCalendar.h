/*
 * Opens the "system-calendar" source through libecal and changes its events with blocking calls.
 * The constructor gets the registry, then a client for that source, and adding and removing do
 * nothing without that client. Failures of opening and of adding share one GError, which callers
 * read as text.
 */
#pragma once

#include <libecal/libecal.h>

#include <QByteArray>
#include <QString>

namespace pallimar::fakes {

// The desktop's personal calendar as a calendar app writes to it: through the calendar service on
// the session bus. Empty `error()` after each call means it went through.
class PersonalCalendar {
public:
    PersonalCalendar() {
        registry_ = e_source_registry_new_sync(nullptr, &error_);
        if (!registry_)
            return;
        // Null when the registry has no such source; no GError is set then, so error() falls back
        // to its own text.
        ESource* personal = e_source_registry_ref_source(registry_, "system-calendar");
        client_ = personal ? e_cal_client_connect_sync(personal, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 10, nullptr,
                                                       &error_)
                           : nullptr;
        // The lookup returned a reference of its own, and the client keeps the source alive by
        // itself.
        if (personal)
            g_object_unref(personal);
    }
    ~PersonalCalendar() {
        g_clear_error(&error_);
        if (client_)
            g_object_unref(client_);
        if (registry_)
            g_object_unref(registry_);
    }
    // A copy would release the same GObjects twice.
    PersonalCalendar(const PersonalCalendar&) = delete;
    PersonalCalendar& operator=(const PersonalCalendar&) = delete;

    // Adds one VEVENT, given as iCalendar text.
    void add(const QByteArray& event) {
        if (!client_)
            return;
        ICalComponent* component = i_cal_component_new_from_string(event.constData());
        // GLib wants an empty GError before a call, so an earlier add's failure is cleared here.
        g_clear_error(&error_);
        e_cal_client_create_object_sync(E_CAL_CLIENT(client_), component, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                        nullptr, &error_);
        g_object_unref(component);
    }
    void remove(const char* uid) {
        if (client_)
            e_cal_client_remove_object_sync(E_CAL_CLIENT(client_), uid, nullptr, E_CAL_OBJ_MOD_ALL,
                                            E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr);
    }
    QString error() const {
        if (error_)
            return QString::fromUtf8(error_->message);
        return client_ ? QString() : QStringLiteral("the personal calendar did not open");
    }

private:
    GError* error_ = nullptr;
    ESourceRegistry* registry_ = nullptr;
    EClient* client_ = nullptr;
};

} // namespace pallimar::fakes
