#pragma once
// Tests that need a piece of the system (a program such as a daemon or an X server, a desktop's
// settings schema, a library the build uses where it finds one) skip where it is missing and say
// what is missing. In CI (the variable CI set) they fail instead: there scripts/install-deps.sh
// has to have installed it, and a skip would hide a set-up that forgot a package, or installed a
// program without a library it needs to start.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

namespace tests
{

// The program's path in /usr/bin or /bin once it has run with probe (one that only reports,
// --version say) and exited 0; otherwise an empty path, and why says what is missing.
inline QString UsableProgram(const QString& name, const QStringList& probe, QString& why)
{
    const QString path = QStandardPaths::findExecutable(name, {"/usr/bin", "/bin"});
    if (path.isEmpty()) {
        why = name + QStringLiteral(" is not installed");
        return {};
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, probe);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        const QString said = QString::fromLocal8Bit(p.readAll()).simplified().left(300);
        why = QStringLiteral("%1 is installed but does not run (%2 %3: %4)")
                  .arg(name, path, probe.join(u' '), said.isEmpty() ? p.errorString() : said);
        return {};
    }
    why.clear();
    return path;
}

} // namespace tests

namespace tests
{
// Whether a missing piece fails the test: in CI on Linux, which scripts/install-deps.sh sets up.
// The Windows build's suites run under Wine (scripts/windows-build.sh), where nothing installs
// Linux programs.
inline bool MissingFails()
{
#ifdef _WIN32
    return false;
#else
    return qEnvironmentVariableIsSet("CI");
#endif
}
} // namespace tests

// Leaves the test where what is missing: a failure in CI, a skip elsewhere.
#define DORVANE_NEEDS(missing)                                                                     \
    do {                                                                                           \
        const QString dorvaneMissing_ = (missing);                                                 \
        if (tests::MissingFails())                                                                 \
            QFAIL(qPrintable(dorvaneMissing_ +                                                     \
                             QStringLiteral(": CI has to have it (scripts/install-deps.sh)")));    \
        QSKIP(qPrintable(dorvaneMissing_));                                                        \
    } while (false)
