#pragma once
// What every harness shares: a fixed locale, a scratch folder, and a failed property that
// libFuzzer records as a crash with its input.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>

// The program's texts are 8-bit in the locale's encoding; the harnesses fix it to UTF-8.
inline void FuzzLocale()
{
    qputenv("LC_ALL", "C.UTF-8");
    std::setlocale(LC_ALL, "C.UTF-8");
}

// A folder for the run's files, removed when the fuzzer ends.
inline const QTemporaryDir& Scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

inline QString WriteScratch(const QString& name, const QByteArray& bytes)
{
    const QString path = Scratch().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// A property that does not hold: the input is kept as a crash.
[[noreturn]] inline void Broken(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "property broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// The lines of a text file as the program takes them, read here independently of its code: a
// zero byte ends the text; CR LF, CR and LF each end a line.
inline QList<QByteArray> TextLines(const QByteArray& file)
{
    QByteArray content = file;
    const qsizetype zero = content.indexOf('\0');
    if (zero >= 0) content.truncate(zero);
    content.replace("\r\n", "\n");
    content.replace('\r', '\n');
    return content.split('\n');
}

// UTF-8 bytes as text, each on its own: a leading U+FEFF kept, and a sequence cut off at the end
// a replacement character, as when the same bytes stand inside a whole file.
inline QString Utf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                    QStringConverter::Flag::Stateless);
    return utf8(bytes);
}
