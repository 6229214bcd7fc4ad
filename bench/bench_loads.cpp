// Loads of files the user (or a neighbour, for a holiday list in a shared working folder) may
// make as large as the 16 MiB read limit: each shape must cost one pass over the file, not one
// per lookup. A whole load with its lookups is one iteration.

#include "Desktop.h"
#include "MultiLang.h"
#include "Settings.h"
#include "uBMPCal.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iterator>

namespace
{

constexpr qint64 FileBytes = qint64(16) << 20;

struct TShape {
    const char* Name;
    QByteArray (*Line)(qint64 i);
};

// The shapes that made a linear lookup per value cost minutes: one name repeated, lines with no
// name, no lines at all, and every line a name of its own; then the other endings, short lines
// without a name, long lines, a single line as long as the file, blank lines between lines
// of text, and a section on every line.
const TShape Shapes[] = {
    {"same name", [](qint64) { return QByteArray("1-1=a\n"); }},
    {"equals signs", [](qint64) { return QByteArray("=\n"); }},
    {"newlines", [](qint64) { return QByteArray("\n"); }},
    {"distinct names", [](qint64 i) { return QByteArray::number(i) + "=x\n"; }},
    {"CR LF", [](qint64) { return QByteArray("1-1=a\r\n"); }},
    {"short lines, no name", [](qint64 i) { return QByteArray::number(i % 10) + "\n"; }},
    {"long lines",
     [](qint64 i) { return QByteArray::number(i) + '=' + QByteArray(4000, 'x') + '\n'; }},
    {"one line", [](qint64 i) { return i == 0 ? QByteArray("a=") : QByteArray(4096, 'x'); }},
    {"blank and text lines", [](qint64 i) { return QByteArray(i % 2 ? "\n" : "x\n"); }},
    {"sections", [](qint64) { return QByteArray("[s]\n"); }},
};
constexpr int ShapeCount = int(std::size(Shapes));

// The shape's file of FileBytes bytes, less a line.
QString ShapeFile(const QTemporaryDir& dir, const TShape& shape, const char* prefix = "")
{
    const QString path = dir.filePath(QString::fromLatin1(shape.Name));
    QByteArray bytes = prefix;
    bytes.reserve(FileBytes);
    for (qint64 i = 0;; ++i) {
        const QByteArray line = shape.Line(i);
        if (bytes.size() + line.size() > FileBytes) break;
        bytes += line;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
    return path;
}

// Times `loadAndAsk(path)` over the file of the benchmark's shape.
template <typename F> void OverShape(benchmark::State& state, F loadAndAsk)
{
    const TShape& shape = Shapes[state.range(0)];
    state.SetLabel(shape.Name);
    const QTemporaryDir dir;
    const QString path = ShapeFile(dir, shape);
    for (auto _ : state)
        benchmark::DoNotOptimize(loadAndAsk(path));
}

// The holiday list loaded and the days of the three months shown asked, as a render asks them.
void BM_Holidays16MiB(benchmark::State& state)
{
    OverShape(state, [](const QString& path) {
        TBMPCalendar calendar;
        calendar.LoadHolidays(path);
        int off = 0;
        for (QDate day(2024, 11, 1); day < QDate(2025, 2, 1); day = day.addDays(1))
            off += calendar.IsDayOff(day);
        return off;
    });
}
BENCHMARK(BM_Holidays16MiB)
    ->DenseRange(0, ShapeCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A language file loaded and the window's few hundred captions translated.
void BM_Language16MiB(benchmark::State& state)
{
    OverShape(state, [](const QString& path) {
        TMultiLang lang;
        lang.LoadLanguageFile(path);
        qsizetype size = 0;
        for (int i = 0; i < 400; ++i)
            size += lang.Translate(QStringLiteral("Caption %1").arg(i)).size();
        return size;
    });
}
BENCHMARK(BM_Language16MiB)
    ->DenseRange(0, ShapeCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The settings of a refresh read through one key (with the bookkeeping value it writes), and the
// four values it writes back as one change, from a settings file of the shape under [General].
// A platform for each, as each refresh is a process of its own.
void BM_Settings16MiB(benchmark::State& state)
{
    const TShape& shape = Shapes[state.range(0)];
    state.SetLabel(shape.Name);
    const QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    const QString shaped = ShapeFile(dir, shape, "[General]\n");
    const QString path = dir.filePath(QStringLiteral("dorvane/dorvane.ini"));
    if (!QDir(dir.path()).mkpath(QStringLiteral("dorvane"))) std::abort();
    for (auto _ : state) {
        // Every refresh finds the file as made: the values written would otherwise take it
        // past the read limit, and later refreshes would time a refused read.
        state.PauseTiming();
        QFile::remove(path);
        if (!QFile::copy(shaped, path)) std::abort();
        state.ResumeTiming();
        const std::unique_ptr<TDesktopPlatform> desktop = CreateDesktopPlatform();
        {
            const std::unique_ptr<TRegIniFile> key = desktop->OpenKey();
            const TSettings settings = ReadSettings(*key, 1920, 0, QString());
            benchmark::DoNotOptimize(&settings);
        }
        const std::unique_ptr<TRegIniFile> key = desktop->OpenKey();
        key->BeginUpdate();
        key->WriteString("Wallpaper", "/tmp/dorvane.bmp");
        key->WriteString("Original-Wallpaper", "");
        key->WriteInteger("TileWallpaper", 0);
        key->WriteInteger("WallpaperStyle", 2);
        key->EndUpdate();
    }
}
BENCHMARK(BM_Settings16MiB)
    ->DenseRange(0, ShapeCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
