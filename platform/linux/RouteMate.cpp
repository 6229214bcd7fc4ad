// MATE: its own schema in GSettings, a plain path rather than a URI, read and written in the
// process.

#include "GSettingsBackground.h"

namespace
{

const TGSettingsBackground Background{"org.mate.background", "picture-filename", false};

bool Detect(const TSession& session)
{
    return session.Names({"MATE"});
}

using TSteps = TGSettingsSteps<Background>;

} // namespace

extern const TDesktopRoute MateRoute{
    "MATE",        Detect,  TSteps::Set,       TSteps::Current,
    TSteps::Color, nullptr, TSteps::Placement, TSteps::CurrentDark};
