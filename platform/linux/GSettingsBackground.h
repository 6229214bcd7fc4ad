#pragma once
// The GNOME family's desktops (GNOME and those built on it, Cinnamon, MATE) keep their background
// in GSettings, each under its own schema. Read and written in the process through GIO, which
// is loaded at its first use: a refresh starts no program for them.

#include "LinuxRoutes.h"

// Where one desktop keeps its background.
struct TGSettingsBackground {
    const char* Schema;
    const char* PictureKey; // picture-uri, or MATE's picture-filename
    bool PictureIsUri;      // a file URI rather than a plain path
};

// The picture, stretched (the screen-sized picture shows 1:1), as one change of all its keys,
// a "-dark" twin of the picture key included where the schema has one; false, with the
// context's Failure set, when the schema is missing or a key is refused.
bool GSettingsSetWallpaper(TRouteContext& context, const TGSettingsBackground& desktop,
                           const QString& path);
std::optional<QString> GSettingsCurrentWallpaper(const TGSettingsBackground& desktop);
std::optional<QColor> GSettingsDesktopColor(const TGSettingsBackground& desktop);
// The layout of picture-options.
std::optional<TPicturePlacement> GSettingsPlacement(const TGSettingsBackground& desktop);
// The "-dark" twin of the picture key where the schema has one and it names another picture.
std::optional<QString> GSettingsCurrentDarkWallpaper(const TGSettingsBackground& desktop);

// A route's steps for one desktop's background: the same for every desktop of the family.
template <const TGSettingsBackground& Background> struct TGSettingsSteps {
    static bool Set(TRouteContext& context, const QString& path)
    {
        return GSettingsSetWallpaper(context, Background, path);
    }
    static std::optional<QString> Current(TRouteContext&)
    {
        return GSettingsCurrentWallpaper(Background);
    }
    static std::optional<QColor> Color(TRouteContext&) { return GSettingsDesktopColor(Background); }
    static std::optional<TPicturePlacement> Placement(TRouteContext&)
    {
        return GSettingsPlacement(Background);
    }
    static std::optional<QString> CurrentDark(TRouteContext&)
    {
        return GSettingsCurrentDarkWallpaper(Background);
    }
};
