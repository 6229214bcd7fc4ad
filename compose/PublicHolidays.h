#pragma once
// The days off beyond the recurring keys: the other key forms of hdays.txt and the public
// holidays of the chosen country, shipped as holiday files of the same forms.

#include "uBMPCal.h"

#include <QList>
#include <QString>
#include <QStringList>

// A country with a shipped holiday set: its code (the file holidays/<code>.txt and the stored
// setting) and its name in English, which the language files translate.
struct TCountry {
    QString Code;
    QString Name;
};
const QList<TCountry>& Countries();

// The folders searched for holiday sets, first match wins: beside the program (the build
// folder), the installed data folder relative to it, then the data folders'
// dorvane/holidays.
QStringList HolidaySetFolders(const QString& programFolder, const QStringList& dataFolders);
QStringList HolidaySetFolders();
// The file of the country's set in those folders; empty when there is none.
QString HolidaySetFile(const QString& code, const QStringList& folders);

// Fills calendar.ExtraHolidays for the years its three months touch (by calendar.Clock) from
// the other key forms of the loaded HolidayList and from the country's set (none when empty or
// not found). The recurring keys stay with HolidayList's own lookup. Throws EFOpenError when
// the country's file is there but cannot be read.
void AddRuleHolidays(TBMPCalendar& calendar, const QString& country,
                     const QStringList& folders = HolidaySetFolders());
