// GNOME and the desktops built on it (Budgie, Pantheon, Unity, GNOME Flashback): their
// background settings, in the process through GIO's GSettings; a refresh starts no program here.

#include "GSettingsBackground.h"

namespace
{

const TGSettingsBackground Background{"org.gnome.desktop.background", "picture-uri", true};

bool Detect(const TSession& session)
{
    return session.Names(
        {"GNOME", "ubuntu", "Budgie", "Unity", "Pantheon", "GNOME-Flashback", "GNOME-Classic"});
}

using TSteps = TGSettingsSteps<Background>;

} // namespace

extern const TDesktopRoute GnomeRoute{
    "GNOME",       Detect,  TSteps::Set,       TSteps::Current,
    TSteps::Color, nullptr, TSteps::Placement, TSteps::CurrentDark};
