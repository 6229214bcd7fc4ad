// The silent refresh composes without the main window: its screen image, position pair and key
// writes must be those of the window's start-up for the same stored values and picture.

#include "test_mainform_fixture.h"

#include "Compose.h"
#include "uMain.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using TValues = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(TValues)

namespace
{

// A picture whose pixels differ all over, so a shifted or scaled background shows.
QImage Pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(250, 20, 90));
    gradient.setColorAt(1, QColor(10, 200, 240));
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::yellow);
    for (int x = 0; x < size.width(); x += 7)
        p.drawLine(x, 0, size.width() - x, size.height());
    return image;
}

} // namespace

class TestSilentRefresh : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sameAsWindowStartup_data();
    void sameAsWindowStartup();

private:
    QTemporaryDir FCwd;
    QString FOldCwd;
};

void TestSilentRefresh::init()
{
    // "hdays.txt" is read from the working directory: an empty one for every test.
    FOldCwd = QDir::currentPath();
    QVERIFY(FCwd.isValid());
    QDir::setCurrent(FCwd.path());
}

void TestSilentRefresh::cleanup()
{
    QDir::setCurrent(FOldCwd);
}

void TestSilentRefresh::sameAsWindowStartup_data()
{
    QTest::addColumn<QSize>("picture"); // empty: no picture file
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<TValues>("stored");
    const QSize screen(640, 400);
    const QSize none;
    QTest::newRow("no picture") << none << QByteArray() << TValues{};
    QTest::newRow("screen-sized, centred") << screen << QByteArray("BMP") << TValues{};
    QTest::newRow("screen-sized, tiled")
        << screen << QByteArray("BMP") << TValues{{"TileWallpaper", "1"}};
    QTest::newRow("screen-sized, stretched")
        << screen << QByteArray("BMP") << TValues{{"WallpaperStyle", "2"}};
    QTest::newRow("screen-sized PNG") << screen << QByteArray("PNG") << TValues{};
    QTest::newRow("smaller, centred") << QSize(301, 77) << QByteArray("BMP") << TValues{};
    QTest::newRow("smaller, style 1 tiles")
        << QSize(301, 77) << QByteArray("BMP") << TValues{{"WallpaperStyle", "1"}};
    QTest::newRow("larger, style 10 stretches")
        << QSize(1001, 555) << QByteArray("BMP") << TValues{{"WallpaperStyle", "10"}};
    QTest::newRow("larger, negative style centres")
        << QSize(1001, 555) << QByteArray("BMP") << TValues{{"WallpaperStyle", "-4"}};
    QTest::newRow("calendar settings at their edges")
        << screen << QByteArray("BMP")
        << TValues{{"Transparency", "70"},  {"Calendar-Style", "5"}, {"Calendar-ShowToday", "0"},
                   {"Calendar-5days", "1"}, {"FirstWeekDay", "9"},   {"Holiday", "0"},
                   {"CalendarLeft", "-40"}, {"CalendarTop", "300"},  {"CalendarColor", "33554687"},
                   {"TodayColor", "65535"}};
    QTest::newRow("horizontal, half transparent")
        << QSize(320, 200) << QByteArray("BMP")
        << TValues{{"Calendar-Style", "1"}, {"Transparency", "20"}, {"CalendarLeft", "10"}};
}

void TestSilentRefresh::sameAsWindowStartup()
{
    QFETCH(QSize, picture);
    QFETCH(QByteArray, format);
    QFETCH(TValues, stored);
    TFakePlatform window, silent;
    for (TFakePlatform* platform : {&window, &silent}) {
        platform->Screen = {640, 400};
        for (const auto& [name, value] : stored)
            platform->Store.Values[name.toStdString()] = value.toStdString();
    }
    if (picture.isValid()) {
        const QString path = FCwd.filePath(QStringLiteral("picture"));
        QVERIFY(Pattern(picture).save(path, format.constData()));
        for (TFakePlatform* platform : {&window, &silent})
            platform->Store.Values["Wallpaper"] = path.toStdString();
    }

    const TMainForm form(window);
    QVERIFY(form.StartupErrors().isEmpty());
    const TComposition composed = Compose(silent, TComposeKeep::ScreenOnly);
    QVERIFY(composed.Errors.isEmpty());
    QCOMPARE(composed.Screen, form.FScreenImage);
    QCOMPARE(QPoint(composed.Settings.TileWallpaper, composed.Settings.WallpaperStyle),
             QPoint(form.FTileWallpaper, form.FWallpaperStyle));
    QCOMPARE(composed.Settings.OriginalPath, form.FOriginalPath);
    QCOMPARE(silent.Store.Writes, window.Store.Writes);
}

QTEST_MAIN(TestSilentRefresh)
#include "test_silentrefresh.moc"
