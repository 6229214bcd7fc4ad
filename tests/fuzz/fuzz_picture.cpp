// The picture loader: any file either loads as a picture of the kind the composition expects
// or is turned down with the program's error; it never crashes.

#include "FuzzSupport.h"

#include "Errors.h"
#include "Picture.h"

#include <QGuiApplication>
#include <QImage>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLocale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The image reader plugins are found through the application object; it gets arguments of
    // its own, since it takes away those it knows.
    static int argc = 1;
    static char name[] = "fuzz_picture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path =
        WriteScratch(QStringLiteral("picture"),
                     QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        const QImage image = LoadPicture(path);
        if (image.isNull() || image.format() != QImage::Format_RGB32)
            Broken("a loaded picture is not 32-bit");
    } catch (const EDorvaneError&) {
        // Turned down: what a file that is no picture must give.
    }
    return 0;
}
