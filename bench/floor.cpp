// The floor for timing "dorvane /g": the least a Qt program doing the same job must do. It starts
// on the offscreen platform, reads a picture, draws a hundred numbers over it at screen size and
// writes the result as a BMP file. Usage: dorvane_floor picture.bmp out.bmp
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s picture out.bmp\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage picture =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) return 1;
    QImage screen(QGuiApplication::primaryScreen()->size(), QImage::Format_RGB32);
    QPainter p(&screen);
    p.drawImage(0, 0, picture);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(21);
    p.setFont(font);
    p.setPen(Qt::white);
    for (int i = 0; i < 100; ++i)
        p.drawText(1200 + (i % 7) * 40, 20 + (i / 7) * 30, QString::number(i % 31 + 1));
    p.end();
    return screen.save(QString::fromLocal8Bit(argv[2]), "BMP") ? 0 : 1;
}
