#include "LinuxDesktop.h"
#include "LinuxRoutes.h"

#include "calendar/ImageMemory.h"
#include "calendar/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

QString OpenRegularWithoutWaiting(QFile& file)
{
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; the opened file is
    // then what is checked, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return NotRegularReason;
    }
    // Reads of a regular file never wait; the flag is cleared only so that it is not inherited
    // by whatever else uses the descriptor.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
}

void PrepareProcess()
{
    // Without this a write past the file-size limit (ulimit -f) ends the program at once;
    // ignored, the write fails with EFBIG and is reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    InstallRegularOpener(OpenRegularWithoutWaiting);
    InstallImageMemory(AllocateImageMemory, ReleaseImageMemory);
}

namespace
{

// Joined at the latest when the program ends.
std::jthread FontsWarmUp;
std::jthread SettingsWarmUp;
// Ready when each warm-up has ended; set before any other thread starts.
std::shared_future<void> FontsReady;
std::shared_future<void> SettingsReady;

// Runs work on a thread of its own; the future is ready when it has ended.
std::shared_future<void> StartThread(std::jthread& thread, std::function<void()> work)
{
    std::promise<void> done;
    std::shared_future<void> ready = done.get_future().share();
    thread = std::jthread([work = std::move(work), done = std::move(done)]() mutable {
        work();
        done.set_value();
    });
    return ready;
}

} // namespace

void StartWarmUp()
{
    // Fontconfig reads its dozens of configuration files and caches at its first use, some 7 to
    // 10 ms, which Qt would otherwise spend at the first text of the window or calendar.
    FontsReady = StartThread(FontsWarmUp, [] { FcInit(); });
    // The desktop's settings on a third thread: each alone takes about as long as making Qt's
    // application object, and one after the other the window waited for the second.
    const TDesktopRoute& route = DetectRoute(QProcessEnvironment::systemEnvironment());
    if (route.WarmUp) SettingsReady = StartThread(SettingsWarmUp, route.WarmUp);
}

void FinishWarmUp()
{
    // Copies: any thread may wait.
    for (const std::shared_future<void>& ready : {FontsReady, SettingsReady})
        if (ready.valid()) ready.wait();
}
