#pragma once
// Makes writes fail part-way, as on a full disk, for tests that run as root too: root ignores
// folder permissions, not the limit of the largest file a process may write. Windows has no such
// limit per process; there the object does nothing and tests check Available to skip.

#ifdef _WIN32

class TFileSizeLimit
{
public:
    static constexpr bool Available = false;
    explicit TFileSizeLimit(long long) {}
};

#else

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit
{
public:
    static constexpr bool Available = true;

    explicit TFileSizeLimit(long long bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN); // a failing write returns EFBIG instead
        rlimit limit = FOld;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

#endif
