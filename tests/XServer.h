#pragma once
// An X server of the test's own (Xvfb) on a display number no other server uses, ended with
// the object.

#include "OutsideProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace tests
{

class TXvfb
{
public:
    // Display is empty when no server started; Missing then says why where Xvfb is not usable.
    explicit TXvfb(const QString& screen)
    {
        const QString xvfb = UsableProgram(QStringLiteral("Xvfb"), {"-help"}, Missing);
        if (xvfb.isEmpty()) return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")); // its xkbcomp
        FServer.setProcessEnvironment(env);
        for (int n = 140 + (QCoreApplication::applicationPid() % 50); Display.isEmpty() && n < 400;
             n += 50) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (QFile::exists(socket)) continue;
            FServer.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                                 QStringLiteral("0"), screen, QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp")});
            FServer.waitForStarted();
            for (int i = 0; i < 300 && FServer.state() == QProcess::Running; ++i) {
                if (QFile::exists(socket)) {
                    Display = QStringLiteral(":%1").arg(n);
                    break;
                }
                QTest::qWait(50);
            }
            if (Display.isEmpty()) {
                FServer.kill();
                FServer.waitForFinished();
            }
        }
    }
    ~TXvfb()
    {
        FServer.terminate();
        FServer.waitForFinished(5000);
    }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    QString Display;
    QString Missing;

private:
    QProcess FServer;
};

} // namespace tests
