// The holiday list: any "hdays.txt" loads, and IsDayOff agrees with a small independent reading
// of the file's bytes.

#include "FuzzSupport.h"

#include "uBMPCal.h"

#include <QDate>
#include <QList>

namespace
{

// Whether a line of the file names the key: the bytes before its first "=" are the key. Keys
// are digits and "-" only, so letter case cannot matter.
bool ListNames(const QByteArray& file, const QByteArray& key)
{
    for (const QByteArray& line : TextLines(file)) {
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && line.left(eq) == key) return true;
    }
    return false;
}

bool ExpectedDayOff(const QByteArray& file, QDate date, int holiday, bool fiveDays)
{
    const int weekday = date.dayOfWeek() % 7 + 1; // 1 = Sunday ... 7 = Saturday
    if (weekday == holiday || (fiveDays && holiday == 1 && weekday == 7)) return true;
    const QByteArray padded = QByteArray::number(date.month()).rightJustified(2, '0') + '-' +
                              QByteArray::number(date.day()).rightJustified(2, '0');
    const QByteArray plain =
        QByteArray::number(date.month()) + '-' + QByteArray::number(date.day());
    return ListNames(file, padded) || ListNames(file, plain);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLocale();
    return 0;
}

// The first four bytes choose the day, the weekly day off and "5 work days"; the rest is the
// file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const QDate date = QDate(2024, 1, 1).addDays(data[0] * 3 + data[1] % 3);
    const int holiday = int(data[2] % 10) - 1; // -1 .. 8: outside 1..7 means none
    const bool fiveDays = data[3] & 1;
    const QByteArray file(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    const QString path = WriteScratch(QStringLiteral("hdays.txt"), file);

    TBMPCalendar calendar;
    calendar.Holiday = holiday;
    calendar.FiveDays = fiveDays;
    calendar.LoadHolidays(path);
    // Three days from the chosen one: loading costs more than a lookup.
    for (QDate d = date; d < date.addDays(3); d = d.addDays(1))
        if (calendar.IsDayOff(d) != ExpectedDayOff(file, d, holiday, fiveDays))
            Broken("IsDayOff disagrees on", d.toString(Qt::ISODate));
    return 0;
}
