#pragma once
// A log of the opens of chosen files, by anyone, this process included: the proof that a reader
// never touched a file it was not to open. Linux tells through inotify; elsewhere there is no
// such log (Available is false) and the tests that need it skip.

#include <QByteArray>
#include <QFile>
#include <QString>

#ifdef __linux__
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace tests
{

#ifdef __linux__

class TOpenWatch
{
public:
    static constexpr bool Available = true;

    TOpenWatch() : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~TOpenWatch()
    {
        if (FFd >= 0) ::close(FFd);
    }
    TOpenWatch(const TOpenWatch&) = delete;
    TOpenWatch& operator=(const TOpenWatch&) = delete;

    bool Watch(const QString& path)
    {
        return FFd >= 0 &&
               inotify_add_watch(FFd, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
    }

    // How many opens of the watched files were told since the watch began (the system tells
    // opens that follow each other unread as one: zero or not is what counts).
    int Opens() const
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(FFd, buffer, sizeof buffer);
            if (n <= 0) return FOpens;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) ++FOpens;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int FFd;
    mutable int FOpens = 0; // asking drains the system's queue
};

#else

class TOpenWatch
{
public:
    static constexpr bool Available = false;
    bool Watch(const QString&) { return false; }
    int Opens() const { return 0; }
};

#endif

} // namespace tests
