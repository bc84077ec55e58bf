#pragma once

// GIO first: its structs have members named like Qt's keyword macros.
#include <gio/gio.h>

#include <QString>

#include <memory>

namespace pallimar::gsettings {

struct SettingsDeleter {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};
using SettingsPointer = std::unique_ptr<GSettings, SettingsDeleter>;

// g_settings_new() aborts the program on a schema that is not installed; this looks it up first and
// gives nothing for a missing schema, or one without `requiredKey` when that is given. `hasKey` tells
// whether the schema also has `optionalKey`.
inline SettingsPointer open(const char* schemaId, const char* requiredKey = nullptr, bool* hasKey = nullptr,
                            const char* optionalKey = nullptr) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return nullptr;
    SettingsPointer settings;
    if (!requiredKey || g_settings_schema_has_key(schema, requiredKey)) {
        if (hasKey)
            *hasKey = optionalKey && g_settings_schema_has_key(schema, optionalKey);
        settings.reset(g_settings_new_full(schema, nullptr, nullptr));
    }
    g_settings_schema_unref(schema);
    return settings;
}

inline QString readString(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

} // namespace pallimar::gsettings
