#include "SilentRefresh.h"

#include "Compose.h"
#include "Desktop.h"
#include "Errors.h"
#include "SilentLog.h"
#include "Wallpaper.h"

#include <cstdio>
#include <exception>

int RunSilent(TDesktopPlatform& platform, const QString& sizeNote, const QString& logPath)
{
    // Started from a log-on script or a timer, standard error is the session's log: each step
    // that stops the refresh leaves one line there (and in the program's own log, for a system
    // whose GUI programs have none), and a desktop notification where the desktop takes one
    // without waiting on anyone.
    const auto tell = [&logPath](const QString& text) {
        const QByteArray line = text.toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        if (!logPath.isEmpty()) AppendSilentLog(logPath, text);
        NotifyWithoutWaiting(line.toStdString());
    };
    // A wallpaper is only set when everything it is made of was read and composed.
    try {
        // From reading the settings to writing them back: a "Set Wallpaper" or a refresh
        // meanwhile would otherwise have its newer values overwritten by the ones read here.
        const TRefreshHold hold(platform);
        if (!hold.Held()) {
            tell(QStringLiteral("The wallpaper was not set: ") +
                 QString::fromStdString(hold.Failure()));
            return 1;
        }
        const TComposition c = Compose(platform, TComposeKeep::ScreenOnly);
        for (const QString& notice : c.Notices)
            tell(notice);
        if (!c.Errors.isEmpty()) {
            tell(c.Errors.first().LogText());
            return 1;
        }
        if (!c.Settings.Autorun) return 0;
        if (!sizeNote.isEmpty()) tell(sizeNote);
        // The desktop's dark style gets the same calendar over the user's dark original.
        const bool dark = !c.Settings.DarkOriginalPath.isEmpty();
        ApplyWallpaper(
            c.Screen, GeneratedWallpaperPath(), c.Settings.OriginalPath, c.Settings.TileWallpaper,
            c.Settings.WallpaperStyle, platform,
            dark ? std::optional<TDarkWallpaper>({c.DarkScreen, c.Settings.DarkOriginalPath})
                 : std::nullopt,
            c.Monitors);
    } catch (const EDorvaneError& e) {
        tell(e.Text());
        return 1;
    } catch (const std::exception& e) {
        tell(QString::fromLocal8Bit(e.what()));
        return 1;
    }
    // The desktop's own notice has already told why.
    return platform.WallpaperFailed() ? 1 : 0;
}
