#pragma once
// The one composition pipeline, which the window's start and the silent refresh both run: the
// settings, the original picture, the calendar and the screen image composed of them.

#include "Settings.h"
#include "Wallpaper.h"
#include "uBMPCal.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <memory>

class TDesktopPlatform;

// A step that failed: the text the window's error box shows, and for a picture that is no
// picture, its file and why it was turned down, which the session's log also wants.
struct TComposeError {
    QString Text;
    QString Picture;
    QString LogText() const;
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
    // Where the desktop keeps a picture of its own for its dark style (TSettings::
    // DarkOriginalPath): that original as read, and the same calendar composed over it. The
    // window keeps the original for its later compositions; the refresh gets the screen image.
    QImage DarkOriginal;
    QImage DarkScreen;
    QList<TComposeError> Errors; // every step that failed, in the order met
    // What went wrong with a calendar source without stopping the composition: one line each.
    QStringList Notices;
    // With more than one monitor: each monitor's picture, composed as Screen is, of its own
    // size; Screen is then the picture of the monitor whose place the calendar's position counts
    // from. Empty with one monitor.
    QList<TMonitorScreen> Monitors;
};

// What the caller goes on with: the window keeps every part for its later compositions; the
// refresh wants the screen image only, which may then take over the picture's memory.
enum class TComposeKeep { Everything, ScreenOnly };

// Reads the settings, loads the picture, renders the calendar and composes the screen image at
// the platform's screen size. A failed step is recorded and the others still run, as far as
// they can without it: a failed picture leaves the desktop colour, failed settings their
// defaults.
TComposition Compose(TDesktopPlatform& platform, TComposeKeep keep = TComposeKeep::Everything);
// The monitor whose top-left corner the calendar's position counts from: the one named (a
// stored monitor that is gone gives the primary), the primary for every monitor or none named;
// the first where none is marked primary. -1 for an empty list.
int CalendarMonitorIndex(const std::vector<TMonitor>& monitors, const QString& chosen);

// Where the calendar goes on several monitors: its position counts from the chosen monitor's
// top-left corner; on every monitor it is at that place on each, where a left the user never
// chose is each one's own default.
struct TMonitorCalendar {
    int Chosen = 0; // index into the monitors
    bool Every = false;
    int Left = 0;
    int Top = 0;
    bool LeftStored = true;
    bool FollowScale = true; // each monitor's calendar at that monitor's scale
};
// The dark style's pictures, where the desktop keeps a dark original: that original and the
// options whose dark colours the calendar takes there.
struct TMonitorDark {
    const QImage& Original;
    const TCalendarOptions& Options;
};
// Composes each monitor's picture anew at its monitor's size (the monitors of screens as given):
// the monitor's own original (where it has one) or the common one laid out by the style, the
// calendar at the monitor's scale where place puts it; with dark, each DarkScreen as well. The
// calendar is rendered again for each scale and left as it came. The refresh and the window's
// preview and "Set Wallpaper" compose them here, so both give the same pictures.
void ComposeMonitorScreens(QList<TMonitorScreen>& screens, const QImage& original,
                           TBMPCalendar& calendar, int tileWallpaper, int wallpaperStyle,
                           TColor desktop, const TMonitorCalendar& place, std::uint8_t alpha,
                           const TMonitorDark* dark = nullptr);

// The calendar sources of the settings added to the calendar's days off, and its names option.
void ApplyCalendarSources(TBMPCalendar& calendar, const TSettings& settings, QStringList& notices);
// Every source of days off loaded anew into the calendar, as the settings name them: the user's
// hdays.txt, the other key forms and the country's public holidays, then the calendar sources
// (and the names option). A source that fails is recorded in errors (the sources' own lines
// in notices) and the others still load.
void LoadHolidays(TBMPCalendar& calendar, const TSettings& settings, QList<TComposeError>& errors,
                  QStringList& notices);
