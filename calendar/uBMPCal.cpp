#include "uBMPCal.h"

#include <QLocale>
#include <cmath>

int TFont::PixelSize() const
{
    return int(std::lround(Size * 96.0 / 72.0));
}

QFont TFont::ToQFont() const
{
    QFont f(Name);
    f.setPixelSize(PixelSize());
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    return f;
}

const TLocaleNames& LocaleNames()
{
    static const TLocaleNames names = [] {
        TLocaleNames n;
        const QLocale loc = QLocale::system();
        for (int m = 1; m <= 12; ++m)
            n.LongMonthNames.append(loc.standaloneMonthName(m, QLocale::LongFormat));
        for (int d = 0; d < 7; ++d) {
            const int qd = d == 0 ? 7 : d;
            n.ShortDayNames.append(loc.dayName(qd, QLocale::ShortFormat));
            n.LongDayNames.append(loc.dayName(qd, QLocale::LongFormat));
        }
        return n;
    }();
    return names;
}

std::uint32_t BlendTinted(std::uint32_t pixel, std::uint32_t, std::uint8_t, TColor)
{
    return pixel;
}

TBMPCalendar::TBMPCalendar() = default;

void TBMPCalendar::LoadHolidays(const QString& fileName)
{
    FHollyDays = fileName;
}

void TBMPCalendar::Render()
{
    if (Style == 0)
        RenderVertical();
    else
        RenderHorizontal();
}

void TBMPCalendar::RenderVertical() {}
void TBMPCalendar::RenderHorizontal() {}

bool TBMPCalendar::IsDayOff(const QDate&) const
{
    return false;
}

bool TBMPCalendar::IsWeeklyDayOff(int) const
{
    return false;
}

void TBMPCalendar::DrawOnto(QImage&, int, int, std::uint8_t) const {}

void TBMPCalendar::BlendLayer(QImage&, const QImage&, int, int, std::uint8_t, TColor) const {}
