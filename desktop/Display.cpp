#include "Desktop.h"

#include <cstdlib>

bool DisplayAvailable()
{
#ifdef _WIN32
    return true; // a Windows session always has its desktop
#else
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
#endif
}
