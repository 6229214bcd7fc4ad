// The other holiday key forms over a holiday list as large as the 16 MiB read limit: the lines
// are parsed in one pass and the rules expanded for the years shown, whatever the shape.

#include "HolidayRules.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace
{

constexpr qsizetype FileBytes = qsizetype(16) << 20;

struct TRuleShape {
    const char* Name;
    QString (*Line)(qsizetype i);
};

// Every line a rule of the costliest kinds (Easter reaches three years either way), every line
// a dated day of its own, and the calendar's own keys, which the rules leave to its lookup.
const TRuleShape RuleShapes[] = {
    {"easter", [](qsizetype) { return QStringLiteral("easter+1=x"); }},
    {"dated",
     [](qsizetype i) {
         return QStringLiteral("%1-%2-%3=x").arg(2000 + i % 50).arg(i % 12 + 1).arg(i % 28 + 1);
     }},
    {"moved weekday", [](qsizetype) { return QStringLiteral("11-4thu/sat-1/sun+1=x"); }},
    {"recurring", [](qsizetype) { return QStringLiteral("12-25=x"); }},
};

void BM_HolidayRules16MiB(benchmark::State& state)
{
    const TRuleShape& shape = RuleShapes[state.range(0)];
    state.SetLabel(shape.Name);
    QStringList lines;
    for (qsizetype bytes = 0, i = 0; bytes < FileBytes; ++i) {
        lines.append(shape.Line(i));
        bytes += lines.last().size() + 1;
    }
    for (auto _ : state) {
        THolidayRules rules(false);
        rules.Parse(lines);
        QMap<QDate, QString> days;
        rules.AddDays(days, 2026, 2027);
        benchmark::DoNotOptimize(days);
    }
}

} // namespace

BENCHMARK(BM_HolidayRules16MiB)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
