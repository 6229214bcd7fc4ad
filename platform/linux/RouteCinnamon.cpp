// Cinnamon: its own schema in GSettings, a file URI, read and written in the process.

#include "GSettingsBackground.h"

namespace
{

const TGSettingsBackground Background{"org.cinnamon.desktop.background", "picture-uri", true};

bool Detect(const TSession& session)
{
    return session.Names({"X-Cinnamon", "Cinnamon"});
}

using TSteps = TGSettingsSteps<Background>;

} // namespace

extern const TDesktopRoute CinnamonRoute{
    "Cinnamon",    Detect,  TSteps::Set,       TSteps::Current,
    TSteps::Color, nullptr, TSteps::Placement, TSteps::CurrentDark};
