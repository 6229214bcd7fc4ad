// XFCE: every backdrop's last-image, stretched, through xfconfd, XFCE's settings daemon on the
// session bus, asked in the process through GIO's D-Bus. Without a session bus there is no
// xfconfd to ask, and no XFCE desktop to show the picture.

// GLib's headers before Qt's.
#include "Gio.h"

#include "LinuxRoutes.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace
{

constexpr const char* ChannelName = "xfce4-desktop";
const QString Channel = QString::fromLatin1(ChannelName);
const QString LastImage = QStringLiteral("last-image");

bool Detect(const TSession& session)
{
    return session.Names({"XFCE"});
}

// The backdrops' last-image properties of a list of names, sorted: the first is the first
// monitor's first workspace.
QStringList LastImages(const QStringList& names)
{
    QStringList properties;
    for (const QString& name : names)
        if (name.trimmed().endsWith(QLatin1Char('/') + LastImage))
            properties.append(name.trimmed());
    properties.sort();
    return properties;
}

QString Sibling(const QString& lastImage, const char* name)
{
    return lastImage.chopped(LastImage.size()) + QLatin1String(name);
}

// rgba1's four numbers from 0 to 1.
std::optional<QColor> ColorOf(const QList<double>& values)
{
    if (values.size() != 4) return std::nullopt;
    for (const double v : values)
        if (!(v >= 0 && v <= 1)) return std::nullopt;
    return QColor::fromRgbF(float(values[0]), float(values[1]), float(values[2]));
}

// xfconfd on the session bus, a connection of its own for one step of the route.
class TXfconfd
{
public:
    using TVariant = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

    TXfconfd()
    {
        if (FGio == nullptr) {
            FFailure = QStringLiteral("xfconfd: GIO cannot be loaded");
            return;
        }
        GError* error = nullptr;
        gchar* address = FGio->dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (address == nullptr) {
            Keep(error);
            return;
        }
        FConnection = FGio->dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        FGio->free(address);
        if (FConnection == nullptr) Keep(error);
    }
    ~TXfconfd()
    {
        if (FConnection != nullptr) FGio->object_unref(FConnection);
    }
    TXfconfd(const TXfconfd&) = delete;
    TXfconfd& operator=(const TXfconfd&) = delete;

    // Whether the bus was reached; when not, the context is told why.
    bool Connected(TRouteContext& context) const
    {
        if (FConnection == nullptr) context.Fail(FFailure);
        return FConnection != nullptr;
    }

    // Every property of the backdrops with its value; nullopt with the context's failure set.
    std::optional<std::vector<std::pair<QString, TVariant>>> Backdrops(TRouteContext& context)
    {
        const TVariant reply =
            Call(context, "GetAllProperties", FGio->variant_new("(ss)", ChannelName, "/backdrop"));
        if (!reply) return std::nullopt;
        std::vector<std::pair<QString, TVariant>> properties;
        if (!FGio->variant_is_of_type(reply.get(), Type("(a{sv})"))) return properties;
        const TVariant all(FGio->variant_get_child_value(reply.get(), 0), FGio->variant_unref);
        const gsize count = FGio->variant_n_children(all.get());
        for (gsize i = 0; i < count; ++i) {
            const TVariant entry(FGio->variant_get_child_value(all.get(), i), FGio->variant_unref);
            const TVariant name(FGio->variant_get_child_value(entry.get(), 0), FGio->variant_unref);
            const TVariant boxed(FGio->variant_get_child_value(entry.get(), 1),
                                 FGio->variant_unref);
            properties.emplace_back(
                QString::fromUtf8(FGio->variant_get_string(name.get(), nullptr)),
                TVariant(FGio->variant_get_variant(boxed.get()), FGio->variant_unref));
        }
        return properties;
    }

    // Sets (or makes) the property; the value is taken over.
    bool Set(TRouteContext& context, const QString& property, GVariant* value)
    {
        const QByteArray name = property.toUtf8();
        return Call(context, "SetProperty",
                    FGio->variant_new("(ssv)", ChannelName, name.constData(), value)) != nullptr;
    }

    std::optional<QString> String(GVariant* value) const
    {
        if (!FGio->variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return std::nullopt;
        return QString::fromUtf8(FGio->variant_get_string(value, nullptr));
    }

    std::optional<int> Integer(GVariant* value) const
    {
        if (!FGio->variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return std::nullopt;
        return FGio->variant_get_int32(value);
    }

    // An array of numbers ("av" of "d"); empty for anything else.
    QList<double> Numbers(GVariant* array) const
    {
        QList<double> numbers;
        if (!FGio->variant_is_of_type(array, Type("av"))) return numbers;
        const gsize count = FGio->variant_n_children(array);
        for (gsize i = 0; i < count; ++i) {
            const TVariant boxed(FGio->variant_get_child_value(array, i), FGio->variant_unref);
            const TVariant number(FGio->variant_get_variant(boxed.get()), FGio->variant_unref);
            if (!FGio->variant_is_of_type(number.get(), G_VARIANT_TYPE_DOUBLE)) return {};
            numbers.append(FGio->variant_get_double(number.get()));
        }
        return numbers;
    }

private:
    static const GVariantType* Type(const char* text)
    {
        return reinterpret_cast<const GVariantType*>(text);
    }

    TVariant Call(TRouteContext& context, const char* method, GVariant* parameters)
    {
        GError* error = nullptr;
        GVariant* reply = FGio->dbus_connection_call_sync(
            FConnection, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf", method,
            parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, context.TimeoutMs, nullptr, &error);
        if (reply == nullptr) {
            Keep(error);
            context.Fail(FFailure);
        }
        return {reply, FGio->variant_unref};
    }

    void Keep(GError* error)
    {
        FFailure = QStringLiteral("xfconfd: ") +
                   (error != nullptr ? QString::fromUtf8(error->message) : QString());
        if (error != nullptr) FGio->error_free(error);
    }

    const TGio* FGio = Gio();
    GDBusConnection* FConnection = nullptr;
    QString FFailure;
};

// The value of a property of a list, or null.
GVariant* ValueOf(const std::vector<std::pair<QString, TXfconfd::TVariant>>& properties,
                  const QString& name)
{
    for (const auto& [property, value] : properties)
        if (property == name) return value.get();
    return nullptr;
}

QStringList NamesOf(const std::vector<std::pair<QString, TXfconfd::TVariant>>& properties)
{
    QStringList names;
    for (const auto& property : properties)
        names.append(property.first);
    return names;
}

// Each backdrop gets the picture of its monitor, the primary's where that has none of its own.
bool SetEach(TRouteContext& context, const QString& path, const QList<TMonitorPicture>& pictures)
{
    TXfconfd xfconfd;
    if (!xfconfd.Connected(context)) return false;
    const auto backdrops = xfconfd.Backdrops(context);
    if (!backdrops) return false;
    QStringList properties = LastImages(NamesOf(*backdrops));
    // A live monitor without a backdrop of its own yet shows XFCE's default: it gets one.
    const QString screen = properties.isEmpty() ? QStringLiteral("/backdrop/screen0/")
                                                : properties.first().section(u'/', 0, 2) + u'/';
    for (const QString& monitor : X11MonitorNames()) {
        const QString part = QStringLiteral("/monitor") + monitor + u'/';
        if (std::none_of(properties.cbegin(), properties.cend(),
                         [&part](const QString& p) { return p.contains(part); }))
            properties.append(screen + QStringLiteral("monitor") + monitor +
                              QStringLiteral("/workspace0/") + LastImage);
    }
    if (properties.isEmpty())
        return context.Fail(QStringLiteral("xfconfd lists no backdrop image"));
    for (const QString& property : properties) {
        QByteArray picture = path.toUtf8();
        for (const TMonitorPicture& own : pictures)
            if (property.contains(QStringLiteral("/monitor") + own.Monitor + u'/'))
                picture = own.Path.toUtf8();
        // 3 is "stretched": the screen-sized picture shows 1:1. Set first: the backdrop is
        // drawn again as its picture changes.
        if (!xfconfd.Set(context, Sibling(property, "image-style"), Gio()->variant_new_int32(3)) ||
            !xfconfd.Set(context, property, Gio()->variant_new_string(picture.constData())))
            return false;
    }
    return true;
}

bool Set(TRouteContext& context, const QString& path)
{
    return SetEach(context, path, {});
}

// Every backdrop property, and the last-image of the backdrop the live monitor shows.
struct TFirstBackdrop {
    std::vector<std::pair<QString, TXfconfd::TVariant>> Properties;
    QString LastImage;
};

std::optional<TFirstBackdrop> FirstBackdrop(TXfconfd& xfconfd, TRouteContext& context)
{
    auto properties = xfconfd.Backdrops(context);
    if (!properties) return std::nullopt;
    const QStringList lastImages = LastImages(NamesOf(*properties));
    if (lastImages.isEmpty()) return std::nullopt;
    return TFirstBackdrop{std::move(*properties), XfceBackdrop(lastImages, X11MonitorNames())};
}

std::optional<QString> Current(TRouteContext& context)
{
    TXfconfd xfconfd;
    if (!xfconfd.Connected(context)) return std::nullopt;
    const std::optional<TFirstBackdrop> first = FirstBackdrop(xfconfd, context);
    if (!first) return std::nullopt;
    return xfconfd.String(ValueOf(first->Properties, first->LastImage));
}

std::optional<QColor> Color(TRouteContext& context)
{
    TXfconfd xfconfd;
    if (!xfconfd.Connected(context)) return std::nullopt;
    const std::optional<TFirstBackdrop> first = FirstBackdrop(xfconfd, context);
    if (!first) return std::nullopt;
    GVariant* rgba = ValueOf(first->Properties, Sibling(first->LastImage, "rgba1"));
    return rgba != nullptr ? ColorOf(xfconfd.Numbers(rgba)) : std::nullopt;
}

std::optional<TPicturePlacement> Placement(TRouteContext& context)
{
    TXfconfd xfconfd;
    if (!xfconfd.Connected(context)) return std::nullopt;
    const std::optional<TFirstBackdrop> first = FirstBackdrop(xfconfd, context);
    if (!first) return std::nullopt;
    GVariant* style = ValueOf(first->Properties, Sibling(first->LastImage, "image-style"));
    // xfdesktop zooms a picture whose backdrop names no style.
    if (style == nullptr) return TPicturePlacement::Fill;
    const std::optional<int> number = xfconfd.Integer(style);
    return number ? PlacementOfXfceStyle(*number) : std::nullopt;
}

// Each monitor's backdrop picture: its first workspace's, by the monitor's name.
QList<TMonitorPicture> CurrentEach(TRouteContext& context)
{
    TXfconfd xfconfd;
    if (!xfconfd.Connected(context)) return {};
    const auto backdrops = xfconfd.Backdrops(context);
    if (!backdrops) return {};
    QList<TMonitorPicture> shown;
    for (const auto& [monitor, property] : XfceMonitorBackdrops(LastImages(NamesOf(*backdrops))))
        if (const std::optional<QString> path = xfconfd.String(ValueOf(*backdrops, property));
            path && !path->isEmpty())
            shown.append({monitor, QPoint(), *path});
    return shown;
}

} // namespace

extern const TDesktopRoute XfceRoute{"XFCE",    Detect,  Set,     Current, Color,      nullptr,
                                     Placement, nullptr, SetEach, nullptr, CurrentEach};
