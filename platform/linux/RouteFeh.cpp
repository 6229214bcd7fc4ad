// Any other X11 session: feh draws the picture on the root window.

#include "LinuxRoutes.h"

namespace
{

bool Set(TRouteContext& context, const QString& path)
{
    return context.Ok(context.Run(QStringLiteral("feh"), {QStringLiteral("--bg-fill"), path}));
}

// feh gives its files to the X server's heads in their order, the primary one first.
bool SetEach(TRouteContext& context, const QString& primary, const QList<TMonitorPicture>& pictures)
{
    QStringList files;
    for (const QString& head : X11MonitorNames()) {
        QString file = primary;
        for (const TMonitorPicture& picture : pictures)
            if (picture.Monitor == head) file = picture.Path;
        files << file;
    }
    if (files.isEmpty()) files << primary;
    return context.Ok(
        context.Run(QStringLiteral("feh"), QStringList{QStringLiteral("--bg-fill")} + files));
}

} // namespace

extern const TDesktopRoute FehRoute{"feh",   nullptr, Set,     nullptr, nullptr,
                                    nullptr, nullptr, nullptr, SetEach, nullptr};
