/*
 * Finds the days off that HolidayRules computes for the years the calendar shows. The fixed
 * country table doubles as the gate to the disk: HolidaySetFile turns a code into a file name only
 * after finding it there, then takes the first folder that has the file. AddRuleHolidays starts
 * from an emptied ExtraHolidays and adds the user's lines, then the country's set.
 */
#include "PublicHolidays.h"

#include "HolidayRules.h"
#include "RegularFile.h"
#include "StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

const QList<TCountry>& Countries()
{
    // Built at the first call and kept for the program's life, so the returned reference and
    // iterators into it stay valid.
    static const QList<TCountry> countries{
        {"AT", "Austria"}, {"BR", "Brazil"},        {"CH", "Switzerland"}, {"CZ", "Czech Republic"},
        {"DE", "Germany"}, {"ES", "Spain"},         {"FR", "France"},      {"GB", "United Kingdom"},
        {"IT", "Italy"},   {"NL", "Netherlands"},   {"PL", "Poland"},      {"RU", "Russia"},
        {"SE", "Sweden"},  {"US", "United States"},
    };
    return countries;
}

QStringList HolidaySetFolders(const QString& programFolder, const QStringList& dataFolders)
{
    // The order is the search order. The "/../" stays in the path until HolidaySetFile cleans the
    // file it found.
    QStringList folders{programFolder + QStringLiteral("/holidays"),
                        programFolder + QStringLiteral("/../share/dorvane/holidays")};
    for (const QString& data : dataFolders)
        folders.append(data + QStringLiteral("/dorvane/holidays"));
    return folders;
}

QStringList HolidaySetFolders()
{
    return HolidaySetFolders(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
}

QString HolidaySetFile(const QString& code, const QStringList& folders)
{
    // Only a known code names a file: a stored value never reaches outside the folders.
    const auto known = std::find_if(Countries().begin(), Countries().end(),
                                    [&](const TCountry& c) { return c.Code == code; });
    // The comparison is exact: "DE" is found, "de" or an empty code gives an empty path.
    if (known == Countries().end()) return {};
    for (const QString& folder : folders) {
        const QString file = QDir(folder).filePath(code + QStringLiteral(".txt"));
        if (QFileInfo(file).isFile()) return QDir::cleanPath(file);
    }
    return {};
}

void AddRuleHolidays(TBMPCalendar& calendar, const QString& country, const QStringList& folders)
{
    // Emptied first, so that a second load does not pile its days upon the first and a country no
    // longer chosen leaves none behind.
    calendar.ExtraHolidays.clear();
    const TYearSpan years = ShownYears(calendar.Clock());
    // The user's own lines first: their names win on a day both mark.
    THolidayRules own(false);
    if (own.Parse(calendar.HolidayList) > 0)
        own.AddDays(calendar.ExtraHolidays, years.First, years.Last);
    const QString file = country.isEmpty() ? QString() : HolidaySetFile(country, folders);
    // No country, an unknown code and a set in none of the folders all end here, with the user's
    // own days already added.
    if (file.isEmpty()) return;
    // The shipped sets are UTF-8 whatever the user's locale.
    THolidayRules set(true);
    set.Parse(SplitTextLines(ReadRegularFile(file), QStringConverter::Utf8));
    set.AddDays(calendar.ExtraHolidays, years.First, years.Last);
}
