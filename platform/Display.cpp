#include "Desktop.h"

#include <cstdlib>

#ifndef _WIN32
namespace
{

bool EnvironmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace
#endif

bool DisplayAvailable()
{
#ifdef _WIN32
    return true; // a Windows session always has its desktop
#else
    return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
#endif
}

std::string WindowlessPlatforms()
{
#ifdef _WIN32
    return {};
#else
    if (!DisplayAvailable()) return "offscreen";
    // A display that is named but cannot be reached (a stale DISPLAY at log-on) must not end
    // the refresh: Qt tries the platforms in turn and draws offscreen as the last resort.
    return EnvironmentSet("WAYLAND_DISPLAY") ? "wayland;xcb;offscreen" : "xcb;offscreen";
#endif
}
