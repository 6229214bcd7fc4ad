#include "uBMPCal.h"

#include "ImageMemory.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

int TFont::PixelSize() const
{
    // Points at 96 pixels per inch, rounded as the platform rounds font heights.
    return int(std::lround(Size * 96.0 / 72.0));
}

QFont TFont::ToQFont() const
{
    QFont f;
    f.setFamilies({Name});
    // A pixel size of 0 or less is no font at all; the smallest real one stands in for it.
    f.setPixelSize(std::max(1, PixelSize()));
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    // Text cells are as wide as the face's own advances say, pair by pair, so layouts measure
    // the same widths on every machine with the same face.
    f.setKerning(false);
    return f;
}

const TLocaleNames& LocaleNames()
{
    static const TLocaleNames names = [] {
        TLocaleNames n;
        const QLocale locale = QLocale::system();
        for (int m = 1; m <= 12; ++m)
            n.LongMonthNames.append(locale.standaloneMonthName(m, QLocale::LongFormat));
        // Sunday first; QLocale counts Monday = 1 ... Sunday = 7.
        for (int d = 0; d < 7; ++d) {
            const int qtDay = d == 0 ? 7 : d;
            n.ShortDayNames.append(locale.dayName(qtDay, QLocale::ShortFormat));
            n.LongDayNames.append(locale.dayName(qtDay, QLocale::LongFormat));
        }
        return n;
    }();
    return names;
}

QRgb ColorToRgb(TColor color)
{
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor RgbToColor(QRgb rgb)
{
    return TColor(qRed(rgb)) | (TColor(qGreen(rgb)) << 8) | (TColor(qBlue(rgb)) << 16);
}

std::uint32_t BlendTinted(std::uint32_t pixel, std::uint32_t layerPixel, std::uint8_t alpha,
                          TColor color)
{
    const std::uint32_t a = alpha;
    const std::uint32_t pB = pixel & 0xFF, pG = (pixel >> 8) & 0xFF, pR = (pixel >> 16) & 0xFF;
    const std::uint32_t lB = layerPixel & 0xFF, lG = (layerPixel >> 8) & 0xFF,
                        lR = (layerPixel >> 16) & 0xFF;
    // A colour keeps red in its low byte, a pixel keeps blue there: the channels cross here.
    const std::uint32_t kB = (color >> 16) & 0xFF, kG = (color >> 8) & 0xFF, kR = color & 0xFF;

    const std::uint32_t tB = lB * a / 255; // tB = L.b × a / 255
    const std::uint32_t tG = lG * a / 255; // tG = L.g × a / 255
    const std::uint32_t tR = lR * a / 255; // tR = L.r × a / 255

    const std::uint32_t b = (kB * tB + pB * (255 - tB)) / 255; // b = (K.b×tB + P.b×(255−tB)) / 255
    const std::uint32_t g = (kG * tG + pG * (255 - tG)) / 255; // g = (K.g×tG + P.g×(255−tG)) / 255
    const std::uint32_t r = (kR * tR + pR * (255 - tR)) / 255; // r = (K.r×tR + P.r×(255−tR)) / 255
    return b | (g << 8) | (r << 16);                           // fourth byte = 0
}

namespace
{

// Weekday number of a date: 1 = Sunday ... 7 = Saturday.
int DayOfWeek(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

// The drawing surface of one layer: a current font, and text cells that are either transparent
// (the main layer) or filled black first (the two extra layers).
class TCanvas
{
public:
    TCanvas(QImage& image, bool opaque) : FOpaque(opaque)
    {
        if (image.isNull()) return; // nothing to draw on; every text is clipped away
        FPainter.emplace(&image);
        FPainter->setRenderHint(QPainter::Antialiasing, true);
        FPainter->setRenderHint(QPainter::TextAntialiasing, true);
    }

    TFont Font;

    // Ends the drawing, so that another canvas may draw on the same layer.
    void Finish() { FPainter.reset(); }

    // Draws text with its cell's top-left corner at (x, y).
    void TextOut(int x, int y, const QString& text)
    {
        if (!FPainter) return;
        Select();
        const QFontMetrics fm = FPainter->fontMetrics();
        // An opaque cell clears whatever an earlier text left inside it.
        if (FOpaque) FPainter->fillRect(x, y, fm.horizontalAdvance(text), fm.height(), Qt::black);
        FPainter->setPen(QColor::fromRgb(ColorToRgb(Font.Color)));
        FPainter->drawText(x, y + fm.ascent(), text);
    }

private:
    void Select()
    {
        if (FSelected && *FSelected == Font) return;
        FSelected = Font;
        FPainter->setFont(Font.ToQFont());
    }

    std::optional<QPainter> FPainter;
    std::optional<TFont> FSelected;
    bool FOpaque;
};

// The three layers at one size; made anew together, in one block of memory, when any of them
// differs.
void ResizeLayers(QImage& image, QImage& today, QImage& holiday, int width, int height)
{
    if (width <= 0 || height <= 0) {
        image = today = holiday = QImage();
        return;
    }
    const auto fits = [&](const QImage& layer) {
        return layer.width() == width && layer.height() == height &&
               layer.format() == QImage::Format_RGB32;
    };
    if (fits(image) && fits(today) && fits(holiday)) return;
    std::vector<QImage> made = UninitializedImages(3, width, height);
    image = std::move(made[0]);
    today = std::move(made[1]);
    holiday = std::move(made[2]);
}

void FillBlack(QImage& image)
{
    if (!image.isNull()) image.fill(Qt::black);
}

// The previous, current and next month of today, each as its first day.
std::array<QDate, 3> ThreeMonths(const QDate& today)
{
    const QDate first(today.year(), today.month(), 1);
    return {first.addMonths(-1), first, first.addMonths(1)};
}

// FirstWeekDay counts modulo 7, a negative one as well.
int FirstDayIndex(int firstWeekDay)
{
    return ((firstWeekDay % 7) + 7) % 7;
}

// Width of text in a font, as the layouts measure it.
int TextWidth(const TFont& font, const QString& text)
{
    return QFontMetrics(font.ToQFont()).horizontalAdvance(text);
}

} // namespace

TBMPCalendar::TBMPCalendar() = default;

int TBMPCalendar::WeekdayNameSize(int datesSize)
{
    // datesSize × 0.7, halves to the even number; 7 × datesSize / 10 is exact when it ends in
    // .5, so the default rounding mode settles the halves without binary fractions in the way.
    return int(std::nearbyint(7 * datesSize / 10.0));
}

int TBMPCalendar::WeekPosition(int dayOfWeek) const
{
    return ((dayOfWeek - 1 - FirstDayIndex(FirstWeekDay)) % 7 + 7) % 7;
}

int TBMPCalendar::WeekdayAt(int position) const
{
    return (position + FirstDayIndex(FirstWeekDay)) % 7 + 1;
}

void TBMPCalendar::LoadHolidays(const QString& fileName)
{
    FHollyDays = fileName;
    const QFileInfo info(fileName);
    if (info.exists() && !info.isDir()) HolidayList.LoadFromFile(fileName);
}

void TBMPCalendar::Render()
{
    if (Style == 0)
        RenderVertical();
    else
        RenderHorizontal();
}

bool TBMPCalendar::IsWeeklyDayOff(int dayOfWeek) const
{
    return dayOfWeek == Holiday || (FiveDays && Holiday == 1 && dayOfWeek == 7);
}

bool TBMPCalendar::IsDayOff(const QDate& date) const
{
    if (IsWeeklyDayOff(DayOfWeek(date))) return true;
    if (ExtraHolidays.contains(date)) return true;
    const int m = date.month();
    const int d = date.day();
    if (HolidayList.IndexOfName(QString::asprintf("%2.2d-%2.2d", m, d)) >= 0) return true;
    return HolidayList.IndexOfName(QString::asprintf("%d-%d", m, d)) >= 0;
}

QList<std::pair<QDate, QString>> TBMPCalendar::ShownHolidays() const
{
    QList<std::pair<QDate, QString>> shown;
    const std::array<QDate, 3> months = ThreeMonths(Clock());
    const QDate end = months[2].addMonths(1);
    for (QDate date = months[0]; date < end; date = date.addDays(1)) {
        const int m = date.month();
        const int d = date.day();
        int line = HolidayList.IndexOfName(QString::asprintf("%2.2d-%2.2d", m, d));
        if (line < 0) line = HolidayList.IndexOfName(QString::asprintf("%d-%d", m, d));
        const auto extra = ExtraHolidays.constFind(date);
        if (line < 0 && extra == ExtraHolidays.cend()) continue;
        QStringList names;
        if (line >= 0) names.append(TStringList::ValueOf(HolidayList[line]).trimmed());
        if (extra != ExtraHolidays.cend() && !names.contains(extra.value()))
            names.append(extra.value());
        names.removeAll(QString());
        shown.append({date, names.join(QStringLiteral("; "))});
    }
    return shown;
}

QDate TBMPCalendar::FirstShownDay() const
{
    return ThreeMonths(Clock())[0];
}

QDate TBMPCalendar::LastShownDay() const
{
    return ThreeMonths(Clock())[2].addMonths(1).addDays(-1);
}

struct TBMPCalendar::TNamesBlock {
    int LayerWidth = 0; // the layers with the names
    int LayerHeight = 0;
    int X = 0; // the first name's cell
    int Y = 0;
    TFont Font;
    int LineHeight = 1;
    int ColumnWidth = 1;
    int Rows = 1; // lines in a column
    QStringList Lines;
};

TBMPCalendar::TNamesBlock TBMPCalendar::LayoutNames(int calendarWidth, int calendarHeight,
                                                    bool beside) const
{
    TNamesBlock b;
    b.LayerWidth = calendarWidth;
    b.LayerHeight = calendarHeight;
    if (!ShowNames || calendarWidth <= 0 || calendarHeight <= 0) return b;
    const QList<std::pair<QDate, QString>> shown = ShownHolidays();
    if (shown.isEmpty()) return b;

    // The names in the weekday names' size, a line each: "25 Dec  Name", cut with an ellipsis
    // at the column's width so that the block never grows wider than the months.
    b.Font = DatesFont;
    b.Font.Size = WeekdayNameSize(DatesFont.Size);
    const QFontMetrics fm(b.Font.ToQFont());
    b.LineHeight = std::max(1, fm.height());
    const int gap = std::max(1, DatesFont.PixelSize());
    const QLocale locale = QLocale::system();
    b.ColumnWidth = beside ? calendarWidth : std::max(1, calendarWidth / 3);
    for (const auto& [date, name] : shown) {
        QString line = QString::number(date.day()) + QLatin1Char(' ') +
                       locale.monthName(date.month(), QLocale::ShortFormat);
        if (!name.isEmpty()) line += QStringLiteral("  ") + name;
        b.Lines.append(fm.elidedText(line, Qt::ElideRight, b.ColumnWidth - gap));
    }
    const int count = int(b.Lines.size());
    if (beside) {
        // Columns to the right of the months, each as tall as they are.
        b.Rows = std::max(1, calendarHeight / b.LineHeight);
        const int columns = (count + b.Rows - 1) / b.Rows;
        b.X = calendarWidth + gap;
        b.LayerWidth = b.X + columns * b.ColumnWidth;
    } else {
        // Three columns under the months, one under each.
        b.Rows = (count + 2) / 3;
        b.Y = calendarHeight + gap / 2;
        b.LayerHeight = b.Y + b.Rows * b.LineHeight;
    }
    return b;
}

void TBMPCalendar::DrawNames(const TNamesBlock& block)
{
    if (block.Lines.isEmpty()) return;
    TCanvas canvas(HolidayLayer, true);
    canvas.Font = block.Font;
    for (int i = 0; i < block.Lines.size(); ++i)
        canvas.TextOut(block.X + (i / block.Rows) * block.ColumnWidth,
                       block.Y + (i % block.Rows) * block.LineHeight, block.Lines[i]);
}

void TBMPCalendar::RenderVertical()
{
    const int DS = DatesFont.Size;
    const int MS = MonthFont.Size;
    const int R = DS + DS / 2;
    const int C = 2 * DS + DS / 2;
    const int h = WeekdayNameSize(DS);

    const TNamesBlock namesBlock = LayoutNames(7 * C, 3 * (2 * MS + 7 * R), true);
    ResizeLayers(Image, TodayLayer, HolidayLayer, namesBlock.LayerWidth, namesBlock.LayerHeight);
    FillBlack(TodayLayer);
    FillBlack(HolidayLayer);
    FillBlack(Image);

    const QDate today = Clock();
    const std::array<QDate, 3> months = ThreeMonths(today);
    const TLocaleNames& names = LocaleNames();

    TCanvas main(Image, false);
    TCanvas todayCanvas(TodayLayer, true);
    TCanvas holiday(HolidayLayer, true);
    holiday.Font = DatesFont;

    int Y = 0;
    for (int i = 0; i < 3; ++i) {
        const QDate& month = months[i];
        const bool current = i == 1;

        main.Font = MonthFont;
        main.TextOut(0, Y, names.LongMonthNames[month.month() - 1]);
        Y += MS + MS / 2;

        main.Font = DatesFont;
        main.Font.Size = h;
        holiday.Font.Size = h;
        for (int p = 0; p < 7; ++p) {
            const int day = WeekdayAt(p);
            TCanvas& canvas = IsWeeklyDayOff(day) ? holiday : main;
            canvas.TextOut(p * C, Y, names.ShortDayNames[day - 1]);
        }
        main.Font = DatesFont;
        holiday.Font.Size = DS;
        Y += R;

        const int last = month.daysInMonth();
        int p = 0;
        for (int d = 1; d <= last; ++d) {
            const QDate date(month.year(), month.month(), d);
            p = WeekPosition(DayOfWeek(date));
            const int x = p * C;
            const QString number = QString::number(d);
            if (current && ShowToday && date == today) {
                main.Font.Bold = true;
                todayCanvas.Font = main.Font;
                // The second pass one pixel to the right thickens the bold mark.
                todayCanvas.TextOut(x, Y, number);
                todayCanvas.TextOut(x + 1, Y, number);
                main.Font.Bold = DatesFont.Bold;
            } else if (IsDayOff(date)) {
                holiday.TextOut(x, Y, number);
            } else {
                main.TextOut(x, Y, number);
            }
            if (p == 6) Y += R;
        }
        if (p != 6) Y += R;
        Y += R / 2;
        Y += MS / 2;
    }
    holiday.Finish();
    DrawNames(namesBlock);
}

void TBMPCalendar::RenderHorizontal()
{
    const int DS = DatesFont.Size;
    const int MS = MonthFont.Size;
    const int A = DS + DS / 2;
    const int B = 2 * DS + DS / 2;
    const int Y0 = MS + MS / 2;

    const TNamesBlock namesBlock = LayoutNames(24 * B, 2 * MS + 8 * A, false);
    ResizeLayers(Image, TodayLayer, HolidayLayer, namesBlock.LayerWidth, namesBlock.LayerHeight);
    FillBlack(TodayLayer);
    FillBlack(HolidayLayer);

    TCanvas titles(TodayLayer, true);
    titles.Font = MonthFont;
    TCanvas holiday(HolidayLayer, true);
    holiday.Font = DatesFont;

    const QDate today = Clock();
    const std::array<QDate, 3> months = ThreeMonths(today);
    const TLocaleNames& names = LocaleNames();

    FillBlack(Image);
    TCanvas main(Image, false);
    main.Font = DatesFont;
    // Single-digit dates stand right-aligned under two-digit ones.
    const int shift = TextWidth(DatesFont, QStringLiteral("1"));

    int X = 0;
    for (int i = 0; i < 3; ++i) {
        const QDate& month = months[i];
        const bool current = i == 1;

        titles.TextOut(X + B, 0, names.LongMonthNames[month.month() - 1]);

        for (int p = 0; p < 7; ++p) {
            const int day = WeekdayAt(p);
            TCanvas& canvas = IsWeeklyDayOff(day) ? holiday : main;
            canvas.TextOut(X, Y0 + p * A, names.ShortDayNames[day - 1]);
        }
        X += B;

        const int last = month.daysInMonth();
        for (int d = 1; d <= last; ++d) {
            const QDate date(month.year(), month.month(), d);
            const int p = WeekPosition(DayOfWeek(date));
            const int x = X + (d < 10 ? shift : 0);
            const int y = Y0 + p * A;
            const QString number = QString::number(d);
            TCanvas& canvas = IsDayOff(date) ? holiday : main;
            if (current && ShowToday && date == today) {
                const bool underline = canvas.Font.Underline;
                canvas.Font.Underline = true;
                canvas.TextOut(x, y, number);
                canvas.Font.Underline = underline;
            } else {
                canvas.TextOut(x, y, number);
            }
            if (p == 6) X += B;
        }
        X += 2 * B;
    }
    holiday.Finish();
    DrawNames(namesBlock);
}

void TBMPCalendar::DrawOnto(QImage& target, int top, int left, std::uint8_t alpha) const
{
    // The names make the block larger than the months alone: it is moved back onto the target
    // where it would leave it, so that no name is cut off.
    if (ShowNames) {
        top = std::clamp(top, 0, std::max(0, target.height() - Height()));
        left = std::clamp(left, 0, std::max(0, target.width() - Width()));
    }
    BlendLayer(target, Image, top, left, alpha, CalendarColor);
    BlendLayer(target, TodayLayer, top, left, alpha, TodayColor);
    BlendLayer(target, HolidayLayer, top, left, alpha, HolidayColor);
}

void TBMPCalendar::BlendLayer(QImage& target, const QImage& layer, int top, int left,
                              std::uint8_t alpha, TColor color) const
{
    if (target.depth() != 32 || layer.depth() != 32) return;
    // Clipped at all four edges of the target; 64-bit so extreme positions cannot overflow.
    const qint64 rowBegin = std::max<qint64>(0, -qint64(top));
    const qint64 rowEnd = std::min<qint64>(qint64(target.height()) - top, layer.height());
    const qint64 colBegin = std::max<qint64>(0, -qint64(left));
    const qint64 colEnd = std::min<qint64>(qint64(target.width()) - left, layer.width());
    if (rowBegin >= rowEnd || colBegin >= colEnd) return;

    const int columns = int(colEnd - colBegin);
    // Most of a layer is uncovered: look at sixteen pixels at once and blend only where some
    // colour byte is set. The fourth byte of a layer carries nothing (the painter sets it on
    // every pixel it touches), so only the three colour bytes tell a covered pixel.
    constexpr std::uint32_t colourBytes = 0x00FFFFFF;
    constexpr int chunk = 16;
    for (int r = int(rowBegin); r < int(rowEnd); ++r) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(layer.constScanLine(r)) + colBegin;
        auto* dst = reinterpret_cast<std::uint32_t*>(target.scanLine(top + r)) + (left + colBegin);
        for (int c = 0; c < columns; c += chunk) {
            const int end = std::min(c + chunk, columns);
            std::uint32_t any = 0;
            for (int k = c; k < end; ++k)
                any |= src[k];
            if ((any & colourBytes) == 0) continue;
            for (int k = c; k < end; ++k) {
                const std::uint32_t l = src[k];
                if ((l & colourBytes) != 0) // an uncovered pixel stays exactly as it was
                    dst[k] = BlendTinted(dst[k], l, alpha, color);
            }
        }
    }
}
