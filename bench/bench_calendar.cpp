// Benchmarks of the calendar image.

#include "uBMPCal.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstring>

namespace
{

// The calendar as the program sets it up by default: Arial 16 for dates and titles, white text,
// the holidays of a typical list; today is pinned so every run draws the same months.
TBMPCalendar DefaultCalendar(int style)
{
    TBMPCalendar calendar;
    for (TFont* font : {&calendar.DatesFont, &calendar.MonthFont}) {
        font->Name = QStringLiteral("Arial");
        font->Size = 16;
        font->Color = 0xFFFFFF;
    }
    calendar.Style = style;
    calendar.HolidayList.Assign({QStringLiteral("01-01=New year"), QStringLiteral("05-01=May day"),
                                 QStringLiteral("12-25=Christmas")});
    calendar.Clock = [] { return QDate(2021, 12, 18); };
    return calendar;
}

void RenderLoop(benchmark::State& state, int style)
{
    TBMPCalendar calendar = DefaultCalendar(style);
    for (auto _ : state) {
        calendar.Render();
        benchmark::DoNotOptimize(calendar.Image.constBits());
    }
}

void BM_RenderVertical(benchmark::State& state)
{
    RenderLoop(state, 0);
}
BENCHMARK(BM_RenderVertical)->Unit(benchmark::kMillisecond);

void BM_RenderHorizontal(benchmark::State& state)
{
    RenderLoop(state, 1);
}
BENCHMARK(BM_RenderHorizontal)->Unit(benchmark::kMillisecond);

void BM_DrawOnto_3840x2160(benchmark::State& state)
{
    TBMPCalendar calendar = DefaultCalendar(0);
    calendar.Render();
    calendar.CalendarColor = 0x00FF00;
    calendar.TodayColor = 0xFFFF00;
    calendar.HolidayColor = 0x0000FF;
    QImage target(3840, 2160, QImage::Format_RGB32);
    target.fill(QColor(40, 60, 90));
    for (auto _ : state) {
        calendar.DrawOnto(target, 100, 3000, 255);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 3 * calendar.Image.sizeInBytes());
}
BENCHMARK(BM_DrawOnto_3840x2160)->Unit(benchmark::kMicrosecond);

// The floor for a later screen composition: one plain copy of a whole 4K screen image.
void BM_CopyScreen_3840x2160(benchmark::State& state)
{
    QImage source(3840, 2160, QImage::Format_RGB32);
    source.fill(QColor(40, 60, 90));
    QImage target(3840, 2160, QImage::Format_RGB32);
    target.fill(Qt::black);
    for (auto _ : state) {
        std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.sizeInBytes());
}
BENCHMARK(BM_CopyScreen_3840x2160)->Unit(benchmark::kMicrosecond);

} // namespace

// Fonts and text need a Qt application; one instance serves every benchmark of this program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
