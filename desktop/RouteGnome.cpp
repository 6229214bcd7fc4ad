// GNOME and the desktops built on it (Budgie, Pantheon, Unity, GNOME Flashback): their
// background settings, in the process through GIO's GSettings, which Qt brings along already; a
// refresh starts no program here.

// GLib's headers first: Qt's "signals" keyword would otherwise rename a member of theirs.
#include <gio/gio.h>

#include "LinuxDesktop.h"
#include "LinuxRoutes.h"

#include <memory>

namespace
{

constexpr const char* Schema = "org.gnome.desktop.background";

// The schema of the background settings as installed, and the settings through it. Every key
// is checked through the schema before use: GSettings ends the process on a key it does not
// know or a value outside the key's range.
class TBackgroundSettings
{
public:
    TBackgroundSettings()
    {
        // The default source lists the schemas installed (XDG_DATA_DIRS, GSETTINGS_SCHEMA_DIR);
        // it may be missing altogether.
        if (GSettingsSchemaSource* source = g_settings_schema_source_get_default())
            FSchema.reset(g_settings_schema_source_lookup(source, Schema, TRUE));
        if (FSchema) FSettings.reset(g_settings_new_full(FSchema.get(), nullptr, nullptr));
    }
    ~TBackgroundSettings()
    {
        // Writes leave the process only here; the refresh may end right after.
        if (FSettings) g_settings_sync();
    }

    bool Installed() const { return FSettings != nullptr; }
    // Writes from here on wait for Apply and reach the desktop as one change: it redraws once.
    void Delay() { g_settings_delay(FSettings.get()); }
    void Apply() { g_settings_apply(FSettings.get()); }
    std::optional<QString> Get(const char* key) const
    {
        if (!StringKey(key)) return std::nullopt;
        const std::unique_ptr<gchar, decltype(&g_free)> value(
            g_settings_get_string(FSettings.get(), key), g_free);
        return QString::fromUtf8(value.get());
    }
    // False when the schema lacks the key, the value is outside its range (a choice the
    // installed GNOME does not offer) or the key is locked down.
    bool Set(const char* key, const QString& value)
    {
        if (!StringKey(key)) return false;
        const QByteArray utf8 = value.toUtf8();
        const std::unique_ptr<GSettingsSchemaKey, decltype(&g_settings_schema_key_unref)> schemaKey(
            g_settings_schema_get_key(FSchema.get(), key), g_settings_schema_key_unref);
        GVariant* variant = g_variant_ref_sink(g_variant_new_string(utf8.constData()));
        const bool inRange = g_settings_schema_key_range_check(schemaKey.get(), variant);
        // Delayed writes always succeed: a locked key has to be asked first.
        const bool written = inRange && g_settings_is_writable(FSettings.get(), key) &&
                             g_settings_set_value(FSettings.get(), key, variant);
        g_variant_unref(variant);
        return written;
    }
    bool StringKey(const char* key) const
    {
        if (!FSettings || !g_settings_schema_has_key(FSchema.get(), key)) return false;
        const std::unique_ptr<GSettingsSchemaKey, decltype(&g_settings_schema_key_unref)> schemaKey(
            g_settings_schema_get_key(FSchema.get(), key), g_settings_schema_key_unref);
        return g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey.get()),
                                    G_VARIANT_TYPE_STRING);
    }

private:
    std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> FSchema{
        nullptr, g_settings_schema_unref};
    std::unique_ptr<GSettings, decltype(&g_object_unref)> FSettings{nullptr, g_object_unref};
};

bool Detect(const TSession& session)
{
    return session.Names(
        {"GNOME", "ubuntu", "Budgie", "Unity", "Pantheon", "GNOME-Flashback", "GNOME-Classic"});
}

bool Set(TRouteContext& context, const QString& path)
{
    TBackgroundSettings settings;
    if (!settings.Installed())
        return context.Fail(
            QStringLiteral("GSettings has no schema %1").arg(QLatin1String(Schema)));
    const QString uri = FileUriFromPath(path);
    const auto set = [&](const char* key, const QString& value) {
        return settings.Set(key, value) ||
               context.Fail(QStringLiteral("GSettings refused %1 %2")
                                .arg(QLatin1String(Schema), QLatin1String(key)));
    };
    // All the keys or none: a refused one drops those before it.
    settings.Delay();
    if (!set("picture-options", QStringLiteral("stretched")) || !set("picture-uri", uri))
        return false;
    // picture-uri-dark exists only from GNOME 42 on.
    if (settings.StringKey("picture-uri-dark") && !set("picture-uri-dark", uri)) return false;
    settings.Apply();
    return true;
}

// The installed schemas and the settings backend (for dconf, its module), loaded ahead of the
// first settings read: some milliseconds the refresh or the window would otherwise wait for.
void WarmUp()
{
    TBackgroundSettings();
}

std::optional<QString> Current(TRouteContext&)
{
    const std::optional<QString> uri = TBackgroundSettings().Get("picture-uri");
    if (!uri) return std::nullopt;
    return PathFromUri(*uri);
}

std::optional<QColor> Color(TRouteContext&)
{
    const std::optional<QString> text = TBackgroundSettings().Get("primary-color");
    if (!text) return std::nullopt;
    const QColor color = QColor::fromString(*text);
    if (!color.isValid()) return std::nullopt;
    return color;
}

} // namespace

extern const TDesktopRoute GnomeRoute{"GNOME", Detect, Set, Current, Color, nullptr, WarmUp};
