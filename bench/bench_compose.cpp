// Benchmarks of the screen composition.

#include "ImageMemory.h"
#include "Picture.h"
#include "Wallpaper.h"

#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

namespace
{

// A picture with some structure, so no copy can take a shortcut on uniform memory.
QImage GradientPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20, 80, 160));
    gradient.setColorAt(1, QColor(200, 150, 60));
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

// Reads a 24-bit BMP file of a 4K screen's size, from the page cache, with the loader given.
template <class Load> void LoadLoop(benchmark::State& state, Load load)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    if (!GradientPicture(QSize(3840, 2160)).save(path, "BMP")) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    for (auto _ : state) {
        const QImage picture = load(path);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.SetBytesProcessed(state.iterations() * 3840 * 2160 * 4);
}

// Reading the original picture at start. Compare with BM_CopyScreen_3840x2160; the goal is at
// most three copies.
void BM_LoadPicture_3840x2160(benchmark::State& state)
{
    LoadLoop(state, [](const QString& path) { return LoadPicture(path); });
}
BENCHMARK(BM_LoadPicture_3840x2160)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What any read of a picture into a new screen-sized image pays before its first pixel: the
// memory from the system, written once (the system clears each page at its first write). The
// part of BM_LoadPicture_3840x2160 that no reader can save.
void BM_NewScreen_3840x2160(benchmark::State& state)
{
    for (auto _ : state) {
        QImage image = UninitializedImage(3840, 2160);
        std::memset(image.bits(), 0x40, std::size_t(image.sizeInBytes()));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(state.iterations() * 3840 * 2160 * 4);
}
BENCHMARK(BM_NewScreen_3840x2160)->Unit(benchmark::kMicrosecond);

// The same file through Qt's own decoder, for comparison.
void BM_LoadPictureQt_3840x2160(benchmark::State& state)
{
    LoadLoop(state, [](const QString& path) {
        return QImageReader(path).read().convertToFormat(QImage::Format_RGB32);
    });
}
BENCHMARK(BM_LoadPictureQt_3840x2160)->Unit(benchmark::kMicrosecond);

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

    const QImage picture = GradientPicture(screenSize);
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
