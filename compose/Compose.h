#pragma once
// The one composition pipeline, which the window's start and the silent refresh both run: the
// settings, the original picture, the calendar and the screen image composed of them.

#include "Settings.h"
#include "uBMPCal.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <memory>

class TDesktopPlatform;

// A step that failed: the text the window's error box shows, and for a picture that is no
// picture, its file, which the session's log also wants.
struct TComposeError {
    QString Text;
    QString Picture;
    QString LogText() const
    {
        return Picture.isEmpty() ? Text : Text + QStringLiteral(": ") + Picture;
    }
};

struct TComposition {
    TSettings Settings; // as read (the defaults where that failed), the position pair as the
                        // window's radio group sets it
    QSize ScreenSize;
    double Scale = 1.0; // the screen's scale (device pixel ratio), 0.5..4
    TColor Desktop = 0;
    QImage Original; // the picture as read; null when there is none or it failed
    std::unique_ptr<TBMPCalendar> Calendar; // with its holidays, rendered as far as that went
    QImage Screen;                          // the screen image composed of all the above
    QList<TComposeError> Errors;            // every step that failed, in the order met
};

// What the caller goes on with: the window keeps every part for its later compositions; the
// refresh wants the screen image only, which may then take over the picture's memory.
enum class TComposeKeep { Everything, ScreenOnly };

// Reads the settings, loads the picture, renders the calendar and composes the screen image at
// the platform's screen size. A failed step is recorded and the others still run, as far as
// they can without it: a failed picture leaves the desktop colour, failed settings their
// defaults.
TComposition Compose(TDesktopPlatform& platform, TComposeKeep keep = TComposeKeep::Everything);
