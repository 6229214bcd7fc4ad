#include "Desktop.h"

#include <csignal>

void PrepareProcess()
{
    // Without this a write past the file-size limit (ulimit -f) ends the program at once;
    // ignored, the write fails with EFBIG and is reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
}
