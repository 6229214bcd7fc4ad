// The language files: any file loads, and Translate gives the value of the first line whose
// name is the text (letter case ignored), or the text itself, as a small independent reading
// of the file's bytes says.

#include "FuzzSupport.h"

#include "MultiLang.h"

namespace
{

bool IsAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLocale();
    return 0;
}

// The first byte picks the text to translate: below 128 the name of one of the file's lines,
// else the file's last line as a whole; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString path = WriteScratch(QStringLiteral("fuzz.lng"), file);

    TMultiLang lang;
    lang.LoadLanguageFile(path);

    const QList<QByteArray> lines = TextLines(file);
    QByteArray query = lines.last();
    if (data[0] < 128) {
        const QByteArray& line = lines[data[0] % lines.size()];
        query = line.left(line.indexOf('='));
    }
    const QString translated = lang.Translate(Utf8(query));

    // Only where every name is ASCII is letter case plain to tell here.
    if (!IsAscii(query)) return 0;
    QString expected = Utf8(query);
    for (const QByteArray& line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        if (!IsAscii(line.left(eq))) return 0;
        if (line.left(eq).compare(query, Qt::CaseInsensitive) == 0) {
            expected = Utf8(line.mid(eq + 1));
            break;
        }
    }
    if (translated != expected) Broken("Translate gave", translated);
    return 0;
}
