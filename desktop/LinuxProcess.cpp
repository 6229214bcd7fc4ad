#include "LinuxDesktop.h"
#include "LinuxRoutes.h"

#include "calendar/ImageMemory.h"
#include "calendar/RegularFile.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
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

namespace
{

// Several threads read one picture file at once, each at its own place.
qint64 ReadAtPosition(int handle, qint64 offset, char* data, qint64 size)
{
    for (;;) {
        const ssize_t n = ::pread(handle, data, std::size_t(size), off_t(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

} // namespace

void PrepareProcess()
{
    // Without this a write past the file-size limit (ulimit -f) ends the program at once;
    // ignored, the write fails with EFBIG and is reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    InstallRegularOpener(OpenRegularWithoutWaiting);
    InstallImageMemory(AllocateImageMemory, ReleaseImageMemory);
    InstallPositionalRead(ReadAtPosition);
}

namespace
{

// Joined at the latest when the program ends.
std::jthread FontsWarmUp;
std::jthread DesktopWarmUp;

// The desktop's answers of the warm-up; an outer nullopt where it did not answer.
struct TEarlyAnswers {
    const TDesktopRoute* Route = nullptr;
    std::optional<std::optional<QString>> Current;
    std::optional<std::optional<QColor>> Color;
};

// Ready when each warm-up has ended; set before any other thread starts.
std::shared_future<void> FontsReady;
std::shared_future<TEarlyAnswers> EarlyAnswers;
std::atomic_flag CurrentTaken;
std::atomic_flag ColorTaken;

// Runs work on a thread of its own; the future holds its result, or what it threw.
template <class TWork> auto StartThread(std::jthread& thread, TWork work)
{
    using TResult = decltype(work());
    std::promise<TResult> done;
    std::shared_future<TResult> ready = done.get_future().share();
    thread = std::jthread([work = std::move(work), done = std::move(done)]() mutable {
        try {
            if constexpr (std::is_void_v<TResult>) {
                work();
                done.set_value();
            } else {
                done.set_value(work());
            }
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    return ready;
}

// The early answers when they were asked of this route and not yet taken.
std::optional<TEarlyAnswers> TakeEarly(const TDesktopRoute& route, std::atomic_flag& taken)
{
    // A copy: any thread may wait.
    const std::shared_future<TEarlyAnswers> answers = EarlyAnswers;
    if (!answers.valid() || taken.test_and_set()) return std::nullopt;
    if (answers.get().Route != &route) return std::nullopt;
    return answers.get();
}

} // namespace

void StartWarmUp(TWarmUpUse use)
{
    // Qt takes the first thread that makes an object of its for the main thread: this one
    // makes it before the warm-up's threads do (a route's program run is such an object).
    QThread::currentThread();
    CurrentTaken.clear();
    ColorTaken.clear();
    const TDesktopRoute& route = DetectRoute(QProcessEnvironment::systemEnvironment());
    // The desktop: the picture it shows and its colour, which take loading GIO with GSettings'
    // schemas and backend (the GNOME family) or a bus connection (XFCE), or a file's reading.
    const auto desktop = [&route] {
        TEarlyAnswers answers;
        answers.Route = &route;
        // Whatever goes wrong here is left for the first ask to meet again, on its own thread.
        TRouteContext context(DefaultProcessTimeoutMs);
        try {
            if (route.Current) answers.Current = route.Current(context);
        } catch (...) {
        }
        try {
            if (route.Color) answers.Color = route.Color(context);
        } catch (...) {
        }
        return answers;
    };
    // Fontconfig reads its dozens of configuration files and caches at its first use, some 7 to
    // 10 ms, which Qt would otherwise spend at the first text of the window or calendar.
    const auto fonts = [] { FcInit(); };
    if (use == TWarmUpUse::Window) {
        // The window asks for the desktop's answers and makes its first texts at once: a
        // thread for each.
        EarlyAnswers = StartThread(DesktopWarmUp, desktop);
        FontsReady = StartThread(FontsWarmUp, fonts);
        return;
    }
    // The refresh reads the picture in between: one thread, so that the main one keeps its
    // processor; the desktop first, which the refresh asks first.
    std::promise<TEarlyAnswers> answered;
    std::promise<void> fontsDone;
    EarlyAnswers = answered.get_future().share();
    FontsReady = fontsDone.get_future().share();
    DesktopWarmUp = std::jthread([desktop, fonts, answered = std::move(answered),
                                  fontsDone = std::move(fontsDone)]() mutable {
        answered.set_value(desktop());
        fonts();
        fontsDone.set_value();
    });
}

void FinishWarmUp()
{
    // A copy: any thread may wait.
    if (const std::shared_future<void> ready = FontsReady; ready.valid()) ready.wait();
}

std::optional<std::optional<QString>> TakeEarlyCurrent(const TDesktopRoute& route)
{
    const std::optional<TEarlyAnswers> early = TakeEarly(route, CurrentTaken);
    return early ? early->Current : std::nullopt;
}

std::optional<std::optional<QColor>> TakeEarlyColor(const TDesktopRoute& route)
{
    const std::optional<TEarlyAnswers> early = TakeEarly(route, ColorTaken);
    return early ? early->Color : std::nullopt;
}
