// The program's warm-up may run a desktop's program (xfconf-query here, a stand-in, which XFCE's
// route runs where it finds no session bus) on a thread of its own before Qt's application
// object exists. Qt takes the first thread that makes an
// object of its for the main thread; were that the warm-up's, the application would live on a
// thread that has ended and the window would never paint. Nothing of Qt's is made here before
// the warm-up starts, as in the program.

#include "desktop/Desktop.h"
#include "desktop/LinuxRoutes.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool QtSawAnotherMainThread = false;

void Listen(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Qt's own diagnosis of an application object made off its main thread.
    if (message.contains(QLatin1String("main() thread"))) QtSawAnotherMainThread = true;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(Listen);
    char folder[] = "/tmp/dorvane-warmup-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 2;
    const std::string standIn = std::string(folder) + "/xfconf-query";
    if (FILE* f = std::fopen(standIn.c_str(), "w")) {
        std::fputs("#!/bin/sh\n/bin/sleep 0.5\necho /pictures/sea.png\n", f);
        std::fclose(f);
    }
    chmod(standIn.c_str(), 0700);
    setenv("PATH", folder, 1);
    setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");

    StartWarmUp(TWarmUpUse::Window);
    // The application object comes while the warm-up's thread waits for the desktop's program.
    usleep(200'000);
    const QCoreApplication app(argc, argv);
    const std::optional<std::optional<QString>> early =
        TakeEarlyCurrent(DetectRoute(QProcessEnvironment::systemEnvironment()));
    unlink(standIn.c_str());
    rmdir(folder);
    FinishWarmUp();
    if (!early) {
        std::fputs("FAIL: the warm-up asked the desktop nothing\n", stderr);
        return 1;
    }
    if (QtSawAnotherMainThread) {
        std::fputs("FAIL: Qt took the warm-up's thread for the main thread\n", stderr);
        return 1;
    }
    std::puts("PASS: the application object lives on the program's main thread");
    return 0;
}
