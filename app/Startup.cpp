#include "Startup.h"

#include "uMain.h"

#include "desktop/Desktop.h"
#include "dialogs/uEditHDays.h"
#include "lang/MultiLang.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <cstdio>
#include <exception>

bool IsSilentArgument(const QString& firstArgument)
{
    return firstArgument.size() > 1 &&
           (firstArgument[1] == QLatin1Char('G') || firstArgument[1] == QLatin1Char('g'));
}

int RunSilent(TDesktopPlatform& platform)
{
    TMainForm form(platform);
    // A wallpaper is only set when everything it is made of was read and composed.
    if (!form.StartupErrors().isEmpty()) return 1;
    if (!form.ChBoxEnable->isChecked()) return 0;
    try {
        form.bSetWPClick();
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}

namespace
{

bool ShowsWindows()
{
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

} // namespace

int RunDorvane(int argc, char** argv)
{
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool silent = IsSilentArgument(first);
    // Run from a log-on script or a timer there may be no display: draw offscreen then.
    if (silent && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const std::string platforms = WindowlessPlatforms();
        if (!platforms.empty()) qputenv("QT_QPA_PLATFORM", platforms.c_str());
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvane"));
    Lang.FindLanguages();

    const std::unique_ptr<TDesktopPlatform> platform = CreateDesktopPlatform();
    if (ShowsWindows()) {
        platform->Inform = [](const std::string& text) {
            QMessageBox::information(nullptr, QStringLiteral("Information"),
                                     QString::fromLocal8Bit(text.c_str()));
        };
    } else {
        platform->Inform = [](const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
        };
    }

    if (silent) return RunSilent(*platform);

    TMainForm mainForm(*platform);
    Lang.AddForm(&mainForm);
    // Qt fonts carry no character set, so the editor keeps its own font as it is.
    THolidayForm holidayForm;
    Lang.AddForm(&holidayForm);
    mainForm.HolidayForm = &holidayForm;
    mainForm.StartupLanguageSteps();
    mainForm.show();
    return QApplication::exec();
}
