// The settings file: any file reads without harm, a write keeps the other values, and every
// text goes through it unchanged, both ways with QSettings (it reads what we write, we read
// what it writes).

#include "FuzzSupport.h"

#include "LinuxDesktop.h"
#include "StringList.h"

#include <QSettings>

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace
{

const std::array<const char*, 4> Names{"Wallpaper", "Calendar-Font", "Calendar-FontStyle",
                                       "Calendar-Language"};

// Up to four texts from the input, split at 0xFE bytes; invalid UTF-8 becomes U+FFFD, so each
// is a text the program could hold.
QStringList TextsOf(const QByteArray& input)
{
    QStringList texts;
    for (const QByteArray& part : input.split('\xFE')) {
        if (texts.size() == int(Names.size())) break;
        texts.append(Utf8(part));
    }
    return texts;
}

void AnyFileReadsAndKeepsValues(const QByteArray& input)
{
    const QString path = WriteScratch(QStringLiteral("any.ini"), input);
    std::array<std::optional<std::string>, Names.size()> before;
    for (std::size_t i = 0; i < Names.size(); ++i)
        before[i] = TIniKey(path).ReadRaw(Names[i]);
    TIniKey(path).WriteString("Holiday", "3");
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (TIniKey(path).ReadRaw(Names[i]) != before[i])
            Broken("a write changed another value:", QString::fromLatin1(Names[i]));
    if (TIniKey(path).ReadRaw("Holiday") != std::optional<std::string>("3"))
        Broken("the written value did not read back");
}

// The keys of one refresh share a parse of the file: they read and write what keys of their
// own, each parsing the file afresh, read and write.
void SharedParseAsFreshKeys(const QByteArray& input)
{
    const QString shared = WriteScratch(QStringLiteral("shared.ini"), input);
    const QString fresh = WriteScratch(QStringLiteral("fresh.ini"), input);
    const auto last = std::make_shared<TIniKey::TLastParse>();
    const auto step = [&](const std::function<void(TIniKey&)>& change) {
        TIniKey ours(shared, last), theirs(fresh);
        change(ours);
        change(theirs);
        for (const char* name : Names)
            if (ours.ReadRaw(name) != theirs.ReadRaw(name))
                Broken("a shared parse read another value:", QString::fromLatin1(name));
    };
    step([](TIniKey&) {});
    step([](TIniKey& key) { key.WriteString("Wallpaper", "/a"); });
    step([](TIniKey& key) {
        key.BeginUpdate();
        key.WriteString("Holiday", "4");
        key.WriteString("Calendar-Font", "x");
        key.WriteString("Wallpaper", "/b");
        key.EndUpdate();
    });
    QFile a(shared), b(fresh);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
        Broken("a shared parse wrote another file");
}

void TextsRoundTrip(const QByteArray& input)
{
    static int run = 0;
    const QStringList texts = TextsOf(input);

    // Ours, then read by us and by QSettings.
    const QString ours = Scratch().filePath(QStringLiteral("ours.ini"));
    QFile::remove(ours);
    {
        TIniKey key(ours);
        key.BeginUpdate();
        for (int i = 0; i < texts.size(); ++i)
            key.WriteString(Names[i], texts[i].toLocal8Bit().toStdString());
        if (!key.EndUpdate()) Broken("the update was refused");
    }
    // A fresh name each time: QSettings caches files by name, size and time stamp.
    const QString theirs = Scratch().filePath(QStringLiteral("qt-%1.ini").arg(++run));
    QFile::copy(ours, theirs);
    {
        const QSettings qt(theirs, QSettings::IniFormat);
        for (int i = 0; i < texts.size(); ++i) {
            const std::optional<std::string> back = TIniKey(ours).ReadRaw(Names[i]);
            if (!back || LocalText(*back) != texts[i]) Broken("we misread our own text", texts[i]);
            const QVariant seen = qt.value(QString::fromLatin1(Names[i]));
            if (seen.typeId() != QMetaType::QString || seen.toString() != texts[i])
                Broken("QSettings misread our text", texts[i]);
        }
    }
    QFile::remove(theirs);

    // QSettings's, read by us.
    const QString byQt = Scratch().filePath(QStringLiteral("qt-%1.ini").arg(++run));
    {
        QSettings qt(byQt, QSettings::IniFormat);
        for (int i = 0; i < texts.size(); ++i)
            qt.setValue(QString::fromLatin1(Names[i]), texts[i]);
    }
    for (int i = 0; i < texts.size(); ++i) {
        const std::optional<std::string> back = TIniKey(byQt).ReadRaw(Names[i]);
        if (!back || LocalText(*back) != texts[i]) Broken("we misread QSettings's text", texts[i]);
    }
    QFile::remove(byQt);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLocale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    AnyFileReadsAndKeepsValues(input);
    SharedParseAsFreshKeys(input);
    TextsRoundTrip(input);
    return 0;
}
