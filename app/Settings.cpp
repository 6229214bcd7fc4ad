#include "Settings.h"

#include "desktop/Desktop.h"

QString WallpaperFileName(const QString& path)
{
    const qsizetype cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'),
                                    path.lastIndexOf(u':')});
    return path.mid(cut + 1);
}

TSettings ReadSettings(TRegIniFile&, int screenWidth, int, const std::optional<QString>&)
{
    TSettings s;
    s.CalendarLeft = (screenWidth / 3) * 2;
    return s;
}

QString FontStyleText(bool bold, bool italic)
{
    QString text;
    if (bold)
        text += QStringLiteral(" fsBold");
    if (italic)
        text += QStringLiteral(" fsItalic");
    return text;
}

void SaveSettings(TRegIniFile&, const TSavedSettings&) {}
