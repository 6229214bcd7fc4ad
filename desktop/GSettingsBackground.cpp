// GLib's headers before Qt's: Qt's "signals" keyword would otherwise rename a member of theirs.
#include <gio/gio.h>

#include "GSettingsBackground.h"
#include "LinuxDesktop.h"

#include <dlfcn.h>
#include <memory>

namespace
{

// The GIO functions the routes call, each by its name without "g_".
// clang-format off
#define DORVANE_GIO_FUNCTIONS(F) \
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
    F(variant_new_string) \
    F(variant_ref_sink) \
    F(variant_type_equal) \
    F(variant_unref)
// clang-format on

// GIO, loaded at its first use. Linked to the program, it and the six libraries it brings took
// some 3 ms of every start on every desktop before the program's first line; loaded here, only
// the GNOME family pays, and on the warm-up's thread.
struct TGio {
#define DORVANE_GIO_MEMBER(name) decltype(&g_##name) name = nullptr;
    DORVANE_GIO_FUNCTIONS(DORVANE_GIO_MEMBER)
#undef DORVANE_GIO_MEMBER
};

// Null when the system has no GIO: the settings are then out of reach like a missing schema.
const TGio* Gio()
{
    static const std::unique_ptr<const TGio> gio = []() -> std::unique_ptr<const TGio> {
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        auto table = std::make_unique<TGio>();
        bool complete = true;
#define DORVANE_GIO_LOOKUP(name)                                                                   \
    table->name = reinterpret_cast<decltype(table->name)>(dlsym(library, "g_" #name));             \
    complete = complete && table->name != nullptr;
        DORVANE_GIO_FUNCTIONS(DORVANE_GIO_LOOKUP)
#undef DORVANE_GIO_LOOKUP
        if (complete) return table;
        return nullptr; // the library stays: GIO's own modules may be loaded already
    }();
    return gio.get();
}

class TBackgroundSettings
{
public:
    explicit TBackgroundSettings(const char* schema)
    {
        if (FGio == nullptr) return;
        FSchema = {nullptr, FGio->settings_schema_unref};
        FSettings = {nullptr, FGio->object_unref};
        // The default source lists the schemas installed (XDG_DATA_DIRS, GSETTINGS_SCHEMA_DIR);
        // it may be missing altogether.
        if (GSettingsSchemaSource* source = FGio->settings_schema_source_get_default())
            FSchema.reset(FGio->settings_schema_source_lookup(source, schema, TRUE));
        if (FSchema) FSettings.reset(FGio->settings_new_full(FSchema.get(), nullptr, nullptr));
    }
    ~TBackgroundSettings()
    {
        // Writes leave the process only here; the refresh may end right after.
        if (FSettings) FGio->settings_sync();
    }

    bool Installed() const { return FSettings != nullptr; }
    // Writes from here on wait for Apply and reach the desktop as one change: it redraws once.
    void Delay() { FGio->settings_delay(FSettings.get()); }
    void Apply() { FGio->settings_apply(FSettings.get()); }
    std::optional<QString> Get(const char* key) const
    {
        if (!StringKey(key)) return std::nullopt;
        const std::unique_ptr<gchar, decltype(&g_free)> value(
            FGio->settings_get_string(FSettings.get(), key), FGio->free);
        return QString::fromUtf8(value.get());
    }
    // False when the schema lacks the key, the value is outside its range (a choice the
    // installed desktop does not offer) or the key is locked down.
    bool Set(const char* key, const QString& value)
    {
        if (!StringKey(key)) return false;
        const QByteArray utf8 = value.toUtf8();
        const TSchemaKey schemaKey = Key(key);
        GVariant* variant = FGio->variant_ref_sink(FGio->variant_new_string(utf8.constData()));
        const bool inRange = FGio->settings_schema_key_range_check(schemaKey.get(), variant);
        // Delayed writes always succeed: a locked key has to be asked first.
        const bool written = inRange && FGio->settings_is_writable(FSettings.get(), key) &&
                             FGio->settings_set_value(FSettings.get(), key, variant);
        FGio->variant_unref(variant);
        return written;
    }
    bool StringKey(const char* key) const
    {
        if (!FSettings || !FGio->settings_schema_has_key(FSchema.get(), key)) return false;
        return FGio->variant_type_equal(FGio->settings_schema_key_get_value_type(Key(key).get()),
                                        G_VARIANT_TYPE_STRING);
    }

private:
    using TSchemaKey = std::unique_ptr<GSettingsSchemaKey, decltype(&g_settings_schema_key_unref)>;
    TSchemaKey Key(const char* key) const
    {
        return {FGio->settings_schema_get_key(FSchema.get(), key), FGio->settings_schema_key_unref};
    }

    const TGio* FGio = Gio();
    std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> FSchema{nullptr, nullptr};
    std::unique_ptr<GSettings, decltype(&g_object_unref)> FSettings{nullptr, nullptr};
};

} // namespace

bool GSettingsSetWallpaper(TRouteContext& context, const TGSettingsBackground& desktop,
                           const QString& path)
{
    TBackgroundSettings settings(desktop.Schema);
    if (!settings.Installed())
        return context.Fail(
            QStringLiteral("GSettings has no schema %1").arg(QLatin1String(desktop.Schema)));
    const QString picture = desktop.PictureIsUri ? FileUriFromPath(path) : path;
    const auto set = [&](const char* key, const QString& value) {
        return settings.Set(key, value) ||
               context.Fail(QStringLiteral("GSettings refused %1 %2")
                                .arg(QLatin1String(desktop.Schema), QLatin1String(key)));
    };
    // All the keys or none: a refused one drops those before it. The desktop redraws once.
    settings.Delay();
    if (!set("picture-options", QStringLiteral("stretched")) || !set(desktop.PictureKey, picture))
        return false;
    // GNOME 42 and later show picture-uri-dark in the dark style.
    const QByteArray dark = QByteArray(desktop.PictureKey) + "-dark";
    if (settings.StringKey(dark.constData()) && !set(dark.constData(), picture)) return false;
    settings.Apply();
    return true;
}

std::optional<QString> GSettingsCurrentWallpaper(const TGSettingsBackground& desktop)
{
    const std::optional<QString> picture =
        TBackgroundSettings(desktop.Schema).Get(desktop.PictureKey);
    if (!picture || !desktop.PictureIsUri) return picture;
    return PathFromUri(*picture);
}

std::optional<QColor> GSettingsDesktopColor(const TGSettingsBackground& desktop)
{
    const std::optional<QString> text = TBackgroundSettings(desktop.Schema).Get("primary-color");
    if (!text) return std::nullopt;
    const QColor color = QColor::fromString(*text);
    if (!color.isValid()) return std::nullopt;
    return color;
}
