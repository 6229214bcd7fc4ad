// Benchmarks of the screen composition.

#include "app/Wallpaper.h"

#include <QPainter>
#include <benchmark/benchmark.h>

namespace
{

// One recomposition of a 4K screen as every option change does it: the original picture,
// screen-sized and centred, laid onto the screen image, then the calendar with the program's
// default settings (Arial 16, the three default colours, full alpha, at its default place)
// blended over it.
void BM_Compose_3840x2160(benchmark::State& state)
{
    const QSize screenSize(3840, 2160);
    TBMPCalendar calendar;
    for (TFont* font : {&calendar.DatesFont, &calendar.MonthFont}) {
        font->Name = QStringLiteral("Arial");
        font->Size = 16;
        font->Color = 0xFFFFFF;
    }
    calendar.Clock = [] { return QDate(2021, 12, 18); };
    calendar.Render();
    calendar.CalendarColor = 65280;
    calendar.HolidayColor = 255;
    calendar.TodayColor = 16711680;

    // A picture with some structure, so no copy can take a shortcut on uniform memory.
    QImage picture(screenSize, QImage::Format_RGB32);
    {
        QLinearGradient gradient(0, 0, screenSize.width(), screenSize.height());
        gradient.setColorAt(0, QColor(20, 80, 160));
        gradient.setColorAt(1, QColor(200, 150, 60));
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), gradient);
    }
    QImage screen = BlankImage(screenSize, 0);
    const int left = (screenSize.width() / 3) * 2;
    const int top = 10;

    for (auto _ : state) {
        ComposeScreen(screen, picture, calendar, 0, 0, 0, top, left, AlphaFromTrackBar(64));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * screen.sizeInBytes());
}
BENCHMARK(BM_Compose_3840x2160)->Unit(benchmark::kMicrosecond);

} // namespace
