// KDE Plasma: its wallpaper tool, else the shell's scripting interface over D-Bus; the picture
// it shows is read from its applet configuration.

#include "LinuxDesktop.h"
#include "LinuxRoutes.h"

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

namespace
{

// Either sign is enough: the variable also admits a session that does not give KDE as its name.
bool Detect(const TSession& session)
{
    return session.Names({"KDE"}) || session.Has("KDE_SESSION_VERSION");
}

bool Set(TRouteContext& context, const QString& path)
{
    // The tool's result is kept even when it fails, because its failure text is needed again if
    // the second way fails too.
    const TRun apply = context.Run(QStringLiteral("plasma-apply-wallpaperimage"), {path});
    if (apply.Ok) return true;
    // Older Plasma: the shell's scripting interface. The URI holds no quote or backslash
    // after percent-encoding, so it cannot leave its string literal.
    const QString script =
        QStringLiteral("var uri = '%1';\n"
                       "var all = desktops();\n"
                       "for (var i = 0; i < all.length; i++) {\n"
                       "    var d = all[i];\n"
                       "    d.wallpaperPlugin = 'org.kde.image';\n"
                       "    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
                       "    d.writeConfig('Image', uri);\n"
                       "}\n")
            .arg(FileUriFromPath(path));
    // With --print-reply dbus-send waits for the answer, so an error from the shell shows in the
    // result; without it the call would only be sent.
    const TRun shell = context.Run(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.kde.plasmashell"), QStringLiteral("--type=method_call"),
         QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
         QStringLiteral("string:") + script});
    if (shell.Ok) return true;
    // Both ways failed, so both reasons are reported, the tool's first.
    return context.Fail(apply.Failure + QStringLiteral("; ") + shell.Failure);
}

// Undoes the backslash escapes of a config value in one pass from left to right: "a\sb" becomes "a
// b". A character with no case of its own is kept without its backslash, so a doubled backslash
// gives one.
QString KdeConfigValueUnescaped(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The second test keeps a lone backslash at the very end as it is; without it the read of
        // the next character would run past the string.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        switch (c.unicode()) {
        case u's':
            out += u' ';
            break;
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Plasma keeps each desktop's picture as Image= in a group
// [Containments][n][Wallpaper][org.kde.image][General]; the first one counts.
std::optional<QString> Current(TRouteContext&)
{
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    // Without a readable file the picture is simply unknown; no failure is recorded in the
    // context.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            // Each header line decides anew, so an Image= line of another group is passed over.
            // Only the start and the end are compared:
            // [Containments][7][Wallpaper][org.kde.image][General] matches whatever the number is.
            inGroup = line.startsWith(QLatin1String("[Containments][")) &&
                      line.endsWith(QLatin1String("[Wallpaper][org.kde.image][General]"));
        } else if (inGroup && line.startsWith(QLatin1String("Image="))) {
            // 6 is the length of "Image=". The escapes belong to the config file and the
            // percent-encoding to the URI inside it, so the escapes have to go first.
            return PathFromUri(KdeConfigValueUnescaped(line.mid(6)));
        }
    }
    return std::nullopt;
}

} // namespace

// The null in the last place means that this route offers no way to read a background colour.
extern const TDesktopRoute KdeRoute{"KDE", Detect, Set, Current, nullptr};
