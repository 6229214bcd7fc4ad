#pragma once
// GIO, loaded at its first use. Linked to the program, it and the six libraries it brings took
// some 3 ms of every start on every desktop before the program's first line; loaded here, only
// the desktops that keep their settings through it pay (the GNOME family's GSettings, XFCE's
// settings daemon on the session bus).
// Include it before any Qt header: Qt's "signals" keyword would otherwise rename a member of
// GLib's.

#include <gio/gio.h>

// The GIO functions the routes call, each by its name without "g_".
// clang-format off
#define DORVANE_GIO_FUNCTIONS(F) \
    F(dbus_address_get_for_bus_sync) \
    F(dbus_connection_call_sync) \
    F(dbus_connection_new_for_address_sync) \
    F(error_free) \
    F(free) \
    F(object_unref) \
    F(settings_apply) \
    F(settings_delay) \
    F(settings_get_string) \
    F(settings_is_writable) \
    F(settings_new_full) \
    F(settings_schema_get_key) \
    F(settings_schema_has_key) \
    F(settings_schema_key_get_value_type) \
    F(settings_schema_key_range_check) \
    F(settings_schema_key_unref) \
    F(settings_schema_source_get_default) \
    F(settings_schema_source_lookup) \
    F(settings_schema_unref) \
    F(settings_set_value) \
    F(settings_sync) \
    F(variant_get_child_value) \
    F(variant_get_double) \
    F(variant_get_int32) \
    F(variant_get_string) \
    F(variant_get_variant) \
    F(variant_is_of_type) \
    F(variant_n_children) \
    F(variant_new) \
    F(variant_new_int32) \
    F(variant_new_string) \
    F(variant_ref_sink) \
    F(variant_type_equal) \
    F(variant_unref)
// clang-format on

struct TGio {
#define DORVANE_GIO_MEMBER(name) decltype(&g_##name) name = nullptr;
    DORVANE_GIO_FUNCTIONS(DORVANE_GIO_MEMBER)
#undef DORVANE_GIO_MEMBER
};

// Null when the system has no GIO: what it reaches is then out of reach, like a missing schema
// or a missing bus.
const TGio* Gio();
