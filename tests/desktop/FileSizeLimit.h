#pragma once
// Makes writes fail part-way, as on a full disk, for tests that run as root too: root ignores
// folder permissions, not the limit of the largest file a process may write. The signal the
// limit raises is left to the program's own set-up (IgnoreFileSizeSignal), which a test that
// uses this runs first, as the program's start does.

#include <sys/resource.h>

class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FOld); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
};
