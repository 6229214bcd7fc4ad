#pragma once
// Makes writes fail part-way, as on a full disk, for tests that run as root too: root ignores
// folder permissions, not the limit of the largest file a process may write. The signal the
// limit raises is left to the program's own set-up (PrepareProcess), which a test that
// uses this runs first, as the program's start does. Windows has no such limit per process; there
// the object does nothing and tests check Available to skip.

#ifdef _WIN32

class TFileSizeLimit
{
public:
    static constexpr bool Available = false;
    explicit TFileSizeLimit(long long) {}
};

#else

#include <sys/resource.h>

class TFileSizeLimit
{
public:
    static constexpr bool Available = true;

    explicit TFileSizeLimit(long long bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FOld); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
};

#endif
