#pragma once
// The calendar bitmap: three months rendered as coverage layers and blended, tinted, onto a
// wallpaper image.

#include "StringList.h"

#include <QDate>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>

// The largest point size a scaled render draws: a screen's scale does not make the layers
// larger than the biggest font chosen at scale 1 would.
constexpr int kMaxScaledFontSize = 144;

// A colour as 0x00BBGGRR: red in the low byte; the top byte is ignored everywhere.
using TColor = std::uint32_t;

// Colour value (0x00BBGGRR) and Qt's 0xAARRGGBB.
QRgb ColorToRgb(TColor color);
TColor RgbToColor(QRgb rgb);

// A font as the settings and the layouts see it. Size is in points; text is rasterised at
// 96 pixels per inch whatever the display, so a render is the same on every machine.
struct TFont {
    QString Name = QStringLiteral("Tahoma");
    int Size = 8;
    int Charset = 1; // DEFAULT_CHARSET
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = 0;

    // Pixel height of Size points at 96 pixels per inch (16 -> 21).
    int PixelSize() const;
    QFont ToQFont() const;
    bool operator==(const TFont&) const = default;
};

// Month and day names of the user's locale, read once at start.
struct TLocaleNames {
    QStringList LongMonthNames; // [0] = January
    QStringList ShortDayNames;  // [0] = Sunday
    QStringList LongDayNames;   // [0] = Sunday
};
const TLocaleNames& LocaleNames();

// New target pixel for target pixel P, layer pixel L (both blue, green, red, fourth byte from
// the low byte up), alpha a and colour K (0x00BBGGRR).
std::uint32_t BlendTinted(std::uint32_t pixel, std::uint32_t layerPixel, std::uint8_t alpha,
                          TColor color);

class TBMPCalendar
{
public:
    TBMPCalendar();

    TFont DatesFont;
    TFont MonthFont;
    QImage Image;        // the main layer (the calendar bitmap itself), Format_RGB32
    QImage TodayLayer;   // Format_RGB32
    QImage HolidayLayer; // Format_RGB32
    TStringList HolidayList;
    // Days off beyond HolidayList's recurring keys (dated and moveable days, a country's public
    // holidays, calendar events), each with its name; empty leaves the picture as it was.
    QMap<QDate, QString> ExtraHolidays;
    int Style = 0;
    TColor TodayColor = 0xFFFFFF;
    TColor CalendarColor = 0xFFFFFF;
    TColor HolidayColor = 0x0000FF;
    int FirstWeekDay = 1;
    int Holiday = 1;
    bool ShowToday = true;
    bool FiveDays = false;
    // "Show holiday names": the named days off of the three months listed beside the vertical
    // layout or below the horizontal one, in the holiday layer. Off leaves the picture as it was.
    bool ShowNames = false;

    // Options beyond the plain calendar; as constructed they leave every pixel as it was.
    // The screen's scale (device pixel ratio): font sizes and spacings are multiplied by it, so
    // a calendar looks the same size at 100 % and 200 %. Taken into 0.5..4; a scaled size stays
    // within kMaxScaledFontSize points, which bounds the layers.
    double Scale = 1.0;
    // A week number before each week line (vertical) or below each week column (horizontal).
    bool WeekNumbers = false;
    // A ring (Outline) or a soft shadow (Shadow) in EdgeColor around all text, and a backdrop
    // panel behind the whole calendar in BackdropColor, BackdropOpacity percent opaque. Either
    // adds a margin around the layout that leaves them room.
    enum TEdge { EdgeNone = 0, EdgeOutline = 1, EdgeShadow = 2 };
    int Edge = EdgeNone;
    TColor EdgeColor = 0x000000;
    bool Backdrop = false;
    TColor BackdropColor = 0x000000;
    int BackdropOpacity = 50;
    QImage EdgeLayer; // coverage of the outline or shadow; null without one

    // The date each render takes as today; the system's local date unless a test pins it.
    std::function<QDate()> Clock = [] { return QDate::currentDate(); };

    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }

    const QString& HollyDays() const { return FHollyDays; }
    void SetHollyDays(const QString& fileName) { LoadHolidays(fileName); }
    void LoadHolidays(const QString& fileName);

    void Render();
    void RenderVertical();
    void RenderHorizontal();

    bool IsDayOff(const QDate& date) const;
    // The days off of the three months shown that HolidayList's keys or ExtraHolidays name, in
    // date order, with their names (weekly days off are not listed).
    QList<std::pair<QDate, QString>> ShownHolidays() const;
    // The first day of last month and the last day of next month.
    QDate FirstShownDay() const;
    QDate LastShownDay() const;
    // Weekday number n (1 = Sunday ... 7 = Saturday) is a weekly day off.
    bool IsWeeklyDayOff(int dayOfWeek) const;

    // The week order: position 0..6 (a column of the vertical layout, a row of the horizontal
    // one) and the weekday number shown there. FirstWeekDay counts modulo 7; a negative one is
    // taken into 0..6 the same way.
    int WeekPosition(int dayOfWeek) const;
    int WeekdayAt(int position) const;
    // The week number shown for the week line or column that holds the date: ISO 8601 weeks when
    // weeks start on Monday; with another first day, week 1 is the week (from that day) that
    // holds 1 January, and a week that spans the new year is week 1 of the new year.
    int WeekNumber(const QDate& date) const;
    // The font at the size the render draws it: multiplied by Scale.
    TFont ScaledFont(const TFont& font) const;
    // The room around the layout that the outline, shadow or backdrop take; 0 without them.
    int Margin() const;
    // Point size of the vertical layout's weekday names: 0.7 of the date size, halves to even.
    static int WeekdayNameSize(int datesSize);

    // Blends the backdrop and EdgeLayer where they are on, then the main layer, TodayLayer and
    // HolidayLayer, in that order, tinted with their colours, onto a 32-bit target with the
    // calendar's top-left corner at (left, top). Layer pixels without coverage in any colour
    // channel leave the target untouched; the layers are clipped at all four edges of the target.
    void DrawOnto(QImage& target, int top, int left, std::uint8_t alpha) const;
    void BlendLayer(QImage& target, const QImage& layer, int top, int left, std::uint8_t alpha,
                    TColor color) const;

private:
    // The names' block: its size from the layout's own size, and its drawing into the holiday
    // layer at (x, y).
    struct TNamesBlock;
    TNamesBlock LayoutNames(int calendarWidth, int calendarHeight, bool beside) const;
    void DrawNames(const TNamesBlock& block);
    void BuildEdgeLayer();
    void BlendBackdrop(QImage& target, int top, int left, std::uint8_t alpha) const;

    QString FHollyDays;
};
