#include "Startup.h"

#include "BmpWriter.h"
#include "SilentLog.h"
#include "SilentRefresh.h"
#include "Wallpaper.h"
#include "uMain.h"

#include "Desktop.h"
#include "Errors.h"
#include "MultiLang.h"
#include "QtTranslations.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

bool IsSilentArgument(const QString& firstArgument)
{
    return firstArgument.size() > 1 &&
           (firstArgument[1] == QLatin1Char('G') || firstArgument[1] == QLatin1Char('g'));
}

namespace
{

// The platform as it is, but for the screen: drawing offscreen because there is no window system
// connection (a timer, a remote shell, a missing platform plugin), the size the desktop tells or
// the last generated wallpaper's stands in for the screen's, so the refresh keeps the size the
// desktop was made for.
class TRememberedScreen : public TDesktopPlatform
{
public:
    TRememberedScreen(TDesktopPlatform& platform, TScreenSize screen, std::optional<double> scale)
        : FPlatform(platform), FScreen(screen), FScale(scale)
    {
    }
    std::unique_ptr<TRegIniFile> OpenKey() override { return FPlatform.OpenKey(); }
    std::optional<std::string> CurrentWallpaper() override { return FPlatform.CurrentWallpaper(); }
    void SetDesktopWallpaper(const std::string& path) override
    {
        FPlatform.SetDesktopWallpaper(path);
    }
    void SetDesktopWallpapers(const std::string& path, const std::string& darkPath) override
    {
        FPlatform.SetDesktopWallpapers(path, darkPath);
    }
    std::optional<TPicturePlacement> CurrentPlacement() override
    {
        return FPlatform.CurrentPlacement();
    }
    std::optional<std::string> CurrentDarkWallpaper() override
    {
        return FPlatform.CurrentDarkWallpaper();
    }
    std::uint32_t DesktopColor() override { return FPlatform.DesktopColor(); }
    TScreenSize PrimaryScreenSize() override { return FScreen; }
    bool WallpaperFailed() override { return FPlatform.WallpaperFailed(); }
    std::optional<TScreenSize> DesktopScreenSize() override { return FScreen; }
    // Drawing offscreen, the monitors are those the desktop tells.
    std::vector<TMonitor> Monitors() override { return FPlatform.DesktopMonitors(); }
    TMonitorPictures MonitorPictures() override { return FPlatform.MonitorPictures(); }
    void SetMonitorWallpapers(const std::string& path,
                              const std::vector<TMonitorWallpaper>& monitors) override
    {
        FPlatform.SetMonitorWallpapers(path, monitors);
    }
    void SetSpannedWallpaper(const std::string& path) override
    {
        FPlatform.SetSpannedWallpaper(path);
    }
    void SetSpannedWallpapers(const std::string& path, const std::string& darkPath) override
    {
        FPlatform.SetSpannedWallpapers(path, darkPath);
    }
    std::vector<TMonitorWallpaper> CurrentMonitorWallpapers() override
    {
        return FPlatform.CurrentMonitorWallpapers();
    }
    std::optional<double> ScreenScale() override { return FScale; }
    bool BeginRefresh(std::string& failure) override { return FPlatform.BeginRefresh(failure); }
    void EndRefresh() override { FPlatform.EndRefresh(); }

private:
    TDesktopPlatform& FPlatform;
    TScreenSize FScreen;
    std::optional<double> FScale;
};

bool ShowsWindows()
{
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

} // namespace

int RunDorvane(int argc, char** argv)
{
    PrepareProcess();
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool silent = IsSilentArgument(first);
    // Run from a log-on script or a timer there may be no display: draw offscreen then.
    const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (silent && !platformChosen) {
        const std::string platforms = WindowlessPlatforms();
        if (!platforms.empty()) qputenv("QT_QPA_PLATFORM", platforms.c_str());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvane"));
    InstallQtTranslations();
    Lang.FindLanguages();

    const std::unique_ptr<TDesktopPlatform> platform = CreateDesktopPlatform();
    // A silent refresh also leaves the notice in the session's log, box or no box. It never
    // waits on a person where the desktop can be told otherwise: run by a timer, a box nobody
    // closes would keep the refresh from ever ending.
    const bool windows = ShowsWindows();
    // The silent refresh's log, beside the picture it writes.
    const QString log = silent ? SilentLogPath(GeneratedWallpaperPath()) : QString();
    platform->Inform = [windows, silent, &log](const std::string& text) {
        if (silent || !windows) std::fprintf(stderr, "%s\n", text.c_str());
        if (silent) AppendSilentLog(log, QString::fromLocal8Bit(text.c_str()));
        if (silent && NotifyWithoutWaiting(text)) return;
        if (windows)
            QMessageBox::information(nullptr, Lang.Translate(QStringLiteral("Information")),
                                     Lang.TranslateMessage(QString::fromLocal8Bit(text.c_str())));
    };

    if (silent) {
        // Drawing offscreen (no display, or no Qt platform plugin for it), the screen's size is
        // asked of the desktop; the size of the last generated wallpaper is the last resort.
        if (!platformChosen && QGuiApplication::platformName() == QLatin1String("offscreen")) {
            std::optional<TScreenSize> screen = platform->DesktopScreenSize();
            const QString generated = GeneratedWallpaperPath();
            // Asked before the reading: a refresh running beside this one may put its whole
            // picture there meanwhile, which is no cause for the notice below.
            const bool hadWallpaper = QFileInfo::exists(generated);
            if (!screen)
                if (const std::optional<QSize> last = RememberedScreenSize(generated))
                    screen = TScreenSize{last->width(), last->height()};
            // The monitors last listed, where nothing else tells: their primary's size.
            if (!screen)
                for (const TMonitor& m : platform->DesktopMonitors())
                    if (m.Primary) screen = TScreenSize{m.Width, m.Height};
            if (screen) {
                // The desktop's scale, else the one the last wallpaper was made for.
                std::optional<double> scale = platform->ScreenScale();
                if (!scale) scale = RememberedScreenScale(generated);
                TRememberedScreen remembered(*platform, *screen, scale);
                return RunSilent(remembered, QString(), log);
            }
            // A last wallpaper that is no whole picture of a screen's size (cut short, or a
            // header claiming a giant) must not set the size of every later one; the user
            // should learn why the calendar may sit off the visible part.
            if (hadWallpaper) {
                const TScreenSize guess = platform->PrimaryScreenSize();
                return RunSilent(*platform,
                                 QStringLiteral("\"%1\" is no whole picture of a "
                                                "screen's size; composing at %2 x %3.")
                                     .arg(generated)
                                     .arg(guess.Width)
                                     .arg(guess.Height),
                                 log);
            }
        }
        return RunSilent(*platform, QString(), log);
    }

    TMainForm mainForm(*platform);
    Lang.AddForm(&mainForm);
    mainForm.StartupLanguageSteps();
    mainForm.show();
    return QApplication::exec();
}
