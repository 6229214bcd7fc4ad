// GLib's headers before Qt's: Qt's "signals" keyword would otherwise rename a member of theirs.
#include <gio/gio.h>

#include "GSettingsBackground.h"
#include "Gio.h"
#include "LinuxDesktop.h"

#include <memory>

namespace
{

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
    // An image of the whole virtual desktop is spanned over the monitors, each part 1:1.
    const QString options =
        context.Spanned ? QStringLiteral("spanned") : QStringLiteral("stretched");
    if (!set("picture-options", options) || !set(desktop.PictureKey, picture)) return false;
    // GNOME 42 and later show picture-uri-dark in the dark style: the dark picture where the
    // route was given one, else the same.
    const QByteArray dark = QByteArray(desktop.PictureKey) + "-dark";
    const QString darkPicture =
        context.DarkPicture.isEmpty()
            ? picture
            : (desktop.PictureIsUri ? FileUriFromPath(context.DarkPicture) : context.DarkPicture);
    if (settings.StringKey(dark.constData()) && !set(dark.constData(), darkPicture)) return false;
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

std::optional<TPicturePlacement> GSettingsPlacement(const TGSettingsBackground& desktop)
{
    const std::optional<QString> options =
        TBackgroundSettings(desktop.Schema).Get("picture-options");
    return options ? PlacementNamed(*options) : std::nullopt;
}

std::optional<QString> GSettingsCurrentDarkWallpaper(const TGSettingsBackground& desktop)
{
    const TBackgroundSettings settings(desktop.Schema);
    const QByteArray darkKey = QByteArray(desktop.PictureKey) + "-dark";
    const std::optional<QString> light = settings.Get(desktop.PictureKey);
    const std::optional<QString> dark = settings.Get(darkKey.constData());
    // The same picture in both styles, or none for the dark one: the light picture serves both.
    if (!light || !dark || dark->isEmpty() || *dark == *light) return std::nullopt;
    return desktop.PictureIsUri ? PathFromUri(*dark) : *dark;
}

std::optional<QColor> GSettingsDesktopColor(const TGSettingsBackground& desktop)
{
    const std::optional<QString> text = TBackgroundSettings(desktop.Schema).Get("primary-color");
    if (!text) return std::nullopt;
    const QColor color = QColor::fromString(*text);
    if (!color.isValid()) return std::nullopt;
    return color;
}
