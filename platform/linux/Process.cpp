#include "Desktop.h"

#include <QByteArray>
#include <QByteArrayList>

#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

void PrepareProcess()
{
    // Without this a write past the file-size limit (ulimit -f) ends the program at once;
    // ignored, the write fails with EFBIG and is reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);

    // Without HOME Qt takes "/" for the home folder and looks for "/.local/share"; the account's
    // own home folder is what the XDG rules and the desktop's libraries take then.
    if (const char* home = std::getenv("HOME"); !home || !*home)
        if (const passwd* account = ::getpwuid(::getuid());
            account && account->pw_dir && *account->pw_dir)
            ::setenv("HOME", account->pw_dir, 1);

    // The XDG rules ask that a relative path in these variables be ignored: honoured, it names
    // a folder below whatever the working folder is (and would be stored as such).
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"})
        if (const char* value = std::getenv(name); value && *value && *value != '/')
            ::unsetenv(name);
    // Without a session bus named, GIO and libdbus would start one of their own for an X11
    // display (dbus-launch's autolaunch): a bus daemon nobody ends, left behind by every
    // refresh. The session's bus is where the XDG rules put it, or there is none.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); !bus || !*bus) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const QByteArray folder = runtime && *runtime == '/' ? runtime : "/nonexistent";
        const QByteArray address = "unix:path=" + folder.toPercentEncoding("/", "~") + "/bus";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
    }
    for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        const char* value = std::getenv(name);
        if (!value) continue;
        QByteArrayList kept;
        for (const QByteArray& folder : QByteArray(value).split(':'))
            if (folder.startsWith('/')) kept << folder;
        const QByteArray joined = kept.join(':');
        if (joined != value) {
            if (joined.isEmpty())
                ::unsetenv(name); // the defaults, as for an unset variable
            else
                ::setenv(name, joined.constData(), 1);
        }
    }
}
