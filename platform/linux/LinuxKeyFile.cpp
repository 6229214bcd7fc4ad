// The settings key as a file in Qt's INI format. QSettings itself is not used: its save renames
// a partly written file into place when the disk fills up, and it keeps parsed files in a
// cache keyed by size and time stamp, which can miss a change made within the same
// millisecond. So values are read and written here, with the escaping and quoting rules of Qt's
// INI format so that either side reads the other: the file is read and parsed once per
// operation (a key object's reads, one write, or one update of several values).

#include "LinuxDesktop.h"

#include "Errors.h"
#include "OwnFile.h"
#include "RegularFile.h"
#include "StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringDecoder>

namespace
{

// UTF-8's byte-order mark, which Qt's reader skips at the start of the file.
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// One line of the file as a key=value pair, or nothing for a section, comment or blank line.
struct TIniLine {
    QByteArray Raw;
    bool IsSection = false;
    bool InGeneral = false; // the line lies in [General] or before any section
    QString Key;            // unescaped; empty for lines without "="

    // The escaped value of a key's line.
    QByteArrayView Value() const
    {
        const QByteArrayView text = QByteArrayView(Raw).trimmed();
        return text.sliced(text.indexOf('=') + 1);
    }
};

} // namespace

// Moved as bytes, as its members are: a file of millions of lines grows and takes a new line in
// one memory move instead of one move per line.
Q_DECLARE_TYPEINFO(TIniLine, Q_RELOCATABLE_TYPE);

namespace
{

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of `digits` hex digits at `at`, or -1.
int HexAt(QByteArrayView text, qsizetype at, int digits)
{
    if (at + digits > text.size()) return -1;
    int v = 0;
    for (int k = 0; k < digits; ++k) {
        const int d = HexValue(text[at + k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// Keys: "%XX" and "%UXXXX" stand for characters, "\" for "/".
QString UnescapedKey(QByteArrayView key)
{
    // Most keys hold no escape: each byte is its character.
    if (!key.contains('%') && !key.contains('\\')) return QString::fromLatin1(key);
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char c = key[i];
        int u = -1;
        if (c == '%' && i + 1 < key.size() && key[i + 1] == 'U' &&
            (u = HexAt(key, i + 2, 4)) >= 0) {
            i += 5;
        } else if (c == '%' && (u = HexAt(key, i + 1, 2)) >= 0) {
            i += 2;
        } else {
            u = c == '\\' ? '/' : uchar(c);
        }
        out += QChar(char16_t(u));
    }
    return out;
}

QByteArray EscapedKey(const QString& key)
{
    QByteArray out;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
            u == u'-' || u == u'_' || u == u'.')
            out += char(u);
        else if (u <= 0xFF)
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += "%U" + QByteArray::number(u, 16).rightJustified(4, '0').toUpper();
    }
    return out;
}

// Splits the file into lines, keeping each line's own bytes for a faithful rewrite. Lines that
// hold no key and no section next to each other are one entry, blank ones apart from the others
// (a new key goes after the last line that is not blank): a file of millions of blank lines,
// comments or lines without a name costs a few entries, not one each.
QList<TIniLine> ParseIni(QByteArray data)
{
    if (data.startsWith(kByteOrderMark)) data.remove(0, kByteOrderMark.size());
    QList<TIniLine> lines;
    bool lastBlank = false;
    bool inGeneral = true; // keys before any section belong to [General]
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
        qsizetype next = end;
        if (next < data.size() && data[next] == '\r') ++next;
        if (next < data.size() && data[next] == '\n') ++next;
        TIniLine line;
        line.Raw = data.sliced(pos, end - pos);
        pos = next;

        const QByteArrayView text = QByteArrayView(line.Raw).trimmed();
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            const QString section =
                UnescapedKey(text.sliced(1, (close < 0 ? text.size() : close) - 1));
            inGeneral = section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
            line.IsSection = true;
        } else if (!text.isEmpty() && !text.startsWith(';')) {
            const qsizetype equals = text.indexOf('=');
            if (equals > 0) line.Key = UnescapedKey(text.first(equals).trimmed());
        }
        line.InGeneral = inGeneral;
        const bool blank = text.isEmpty();
        if (!line.IsSection && line.Key.isEmpty() && !lines.isEmpty() && !lines.last().IsSection &&
            lines.last().Key.isEmpty() && lastBlank == blank) {
            lines.last().Raw.append('\n').append(line.Raw);
            continue;
        }
        lastBlank = blank;
        lines.append(std::move(line));
    }
    return lines;
}

bool IsHexDigit(char16_t c)
{
    return c < 0x80 && HexValue(char(c)) >= 0;
}

// The text of an escaped value; nullopt when it is a list (unquoted commas), a byte array, a
// variant of another type or invalid: a value of another type.
std::optional<QString> UnescapedValue(QByteArrayView value)
{
    QString result;
    QString current;
    qsizetype chopLimit = 0;
    bool inQuotes = false, quoted = false, isList = false;
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        chopLimit = current.size();
    };
    const auto chopTrailing = [&] {
        while (current.size() > chopLimit && (current.back() == u' ' || current.back() == u'\t'))
            current.chop(1);
    };
    skipSpaces();
    while (i < value.size()) {
        const char c = value[i];
        if (c == '\\') {
            if (++i >= value.size()) break;
            const char e = value[i++];
            static const char codes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                            {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                            {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool known = false;
            for (const auto& code : codes)
                if (e == code[0]) {
                    current += QChar::fromLatin1(code[1]);
                    known = true;
                }
            if (!known && e == 'x' && i < value.size() && HexValue(value[i]) >= 0) {
                uint v = 0;
                while (i < value.size() && HexValue(value[i]) >= 0)
                    v = v * 16 + uint(HexValue(value[i++]));
                current += QChar(char16_t(v));
            } else if (!known && e >= '0' && e <= '7') {
                uint v = uint(e - '0');
                while (i < value.size() && value[i] >= '0' && value[i] <= '7')
                    v = v * 8 + uint(value[i++] - '0');
                current += QChar(char16_t(v));
            }
            chopLimit = current.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) skipSpaces();
        } else if (c == ',' && !inQuotes) {
            if (!quoted) chopTrailing();
            isList = true;
            current.clear();
            quoted = false;
            ++i;
            skipSpaces();
        } else if (c == ';' && !inQuotes) {
            break; // the rest of the line is a comment
        } else {
            qsizetype j = i + 1;
            while (j < value.size() && value[j] != '\\' && value[j] != '"' && value[j] != ',' &&
                   value[j] != ';')
                ++j;
            // A U+FEFF after an escape or a quote is a character like any other.
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            current += utf8(value.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted) chopTrailing();
    if (isList) return std::nullopt;
    result = current;

    if (result.startsWith(u'@')) {
        if (result.startsWith(QLatin1String("@@"))) return result.mid(1);
        if (result.endsWith(u')')) {
            // Qt writes a text holding a zero character this way, the text itself inside.
            if (result.startsWith(QLatin1String("@String(")))
                return result.mid(8, result.size() - 9);
            for (const char* kind :
                 {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
                if (result.startsWith(QLatin1String(kind))) return std::nullopt;
            if (result == QLatin1String("@Invalid()")) return std::nullopt;
        }
    }
    return result;
}

// Qt's escaping: C escapes for control characters (and U+FEFF), quotes, backslashes; the text in
// quotes when it holds ";", "," or "=" or starts or ends with a blank; a leading "@" doubled.
QByteArray EscapedValue(QString text)
{
    if (text.startsWith(u'@')) text.prepend(u'@');
    QByteArray out;
    bool needsQuotes = false, escapeNextIfHex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar qc = text[i];
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=') needsQuotes = true;
        if (escapeNextIfHex && IsHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        case u'\0':
            out += "\\0";
            escapeNextIfHex = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        default:
            // U+FEFF too: Qt's reader drops one that starts the value or follows an escape or a
            // quote when it stands there as it is.
            if (c <= 0x1F || c == 0x7F || c == 0xFEFF) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHex = true;
            } else if (qc.isHighSurrogate() && i + 1 < text.size() &&
                       text[i + 1].isLowSurrogate()) {
                // A character beyond the first 65536 is two halves; UTF-8 takes them together.
                out += QStringView(text).sliced(i, 2).toUtf8();
                ++i;
            } else {
                out += QStringView(&qc, 1).toUtf8();
            }
        }
    }
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' ')) out = '"' + out + '"';
    return out;
}

} // namespace

struct TIniKey::TText {
    QList<TIniLine> Lines;
    QByteArray Original; // empty when there is no file
};

TIniKey::TIniKey(const QString& fileName, std::shared_ptr<TLastParse> last)
    : FFileName(fileName), FLast(std::move(last))
{
}

TIniKey::~TIniKey() = default;

QString TIniKey::DefaultFileName()
{
    // Honours XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/dorvane/dorvane.ini");
}

bool TIniKey::Load()
{
    if (FText) return true;
    QByteArray content;
    if (QFile::exists(FFileName)) {
        try {
            content = ReadRegularFile(FFileName);
        } catch (const EFOpenError& e) {
            FFailure = e.Text().toStdString();
            return false; // reads give the defaults, writes are refused
        }
    }
    if (FLast && FLast->Text && FLast->FileName == FFileName && FLast->Text->Original == content) {
        FText = std::make_unique<TText>(*FLast->Text); // shares the lines until they change
        return true;
    }
    FText = std::make_unique<TText>();
    FText->Lines = ParseIni(content);
    FText->Original = std::move(content);
    KeepParse();
    return true;
}

void TIniKey::KeepParse()
{
    if (!FLast) return;
    FLast->FileName = FFileName;
    FLast->Text = std::make_shared<const TText>(*FText);
}

std::optional<std::string> TIniKey::ReadRaw(const std::string& name)
{
    if (!Load()) return std::nullopt;
    const QString key = LocalText(name);
    if (key.isEmpty()) return std::nullopt;
    // A later line of the same name wins, as in Qt. A refresh reads some 30 values: a pass over
    // the lines for each costs less than indexing a file of millions of names.
    const QList<TIniLine>& lines = std::as_const(FText->Lines);
    qsizetype at = lines.size() - 1;
    while (at >= 0 && !(lines[at].InGeneral && !lines[at].IsSection && lines[at].Key == key))
        --at;
    if (at < 0) return std::nullopt;
    const std::optional<QString> text = UnescapedValue(lines[at].Value());
    if (!text) return std::nullopt;
    return text->toLocal8Bit().toStdString();
}

bool TIniKey::WriteRaw(const std::string& name, const std::string& value)
{
    FFailure.clear();
    // A write of its own builds on the file as it is now; one of an update on the batch.
    if (!FUpdating) FText.reset();
    if (!Load()) return false;
    QList<TIniLine>& lines = FText->Lines;
    const QString key = LocalText(name);
    const QByteArray entry = EscapedKey(key) + '=' + EscapedValue(LocalText(value));

    // Replace the value where it stands (dropping repeats), else add it at the end of
    // [General], else open [General] at the top.
    bool placed = false;
    qsizetype lastInGeneral = -1, generalHeader = -1;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        TIniLine& line = lines[i];
        if (line.IsSection && line.InGeneral && generalHeader < 0) generalHeader = kept;
        if (line.InGeneral && !line.IsSection && line.Key == key) {
            if (placed) continue; // a repeat: dropped
            line.Raw = entry;
            placed = true;
        }
        if (line.InGeneral && !line.IsSection && !QByteArrayView(line.Raw).trimmed().isEmpty())
            lastInGeneral = kept;
        if (kept != i) lines[kept] = std::move(line);
        ++kept;
    }
    lines.resize(kept);
    if (!placed) {
        TIniLine line;
        line.Raw = entry;
        line.InGeneral = true;
        line.Key = key;
        if (lastInGeneral >= 0 || generalHeader >= 0) {
            lines.insert(std::max(lastInGeneral, generalHeader) + 1, line);
        } else {
            TIniLine header;
            header.Raw = "[General]";
            header.IsSection = true;
            header.InGeneral = true;
            lines.insert(0, header);
            lines.insert(1, line);
            if (lines.size() > 2) {
                lines.insert(2, TIniLine()); // a blank line before the next section
            }
        }
    }
    if (FUpdating) return true; // the whole batch goes to the file at EndUpdate
    QByteArray data = Serialised();
    if (!Store(data, FText->Original)) {
        FText.reset();
        return false;
    }
    // The lines are the file now: the reads after the write need no second parse.
    FText->Original = std::move(data);
    KeepParse();
    return true;
}

QByteArray TIniKey::Serialised() const
{
    // The byte-order mark the reading skipped stays: a second one is part of the first line,
    // which dropping the first would turn into a section.
    QByteArray data = FText->Original.startsWith(kByteOrderMark) ? kByteOrderMark : QByteArray();
    qsizetype size = data.size();
    for (const TIniLine& line : FText->Lines)
        size += line.Raw.size() + 1;
    data.reserve(size);
    for (const TIniLine& line : FText->Lines)
        data.append(line.Raw).append('\n');
    return data;
}

bool TIniKey::BeginUpdate()
{
    FFailure.clear();
    FText.reset(); // the batch builds on the file as it is now
    if (!Load()) return false;
    FUpdating = true;
    return true;
}

bool TIniKey::EndUpdate()
{
    FFailure.clear();
    if (!FUpdating) return false;
    FUpdating = false;
    QByteArray data = Serialised();
    const bool stored = Store(data, FText->Original);
    if (stored) {
        FText->Original = std::move(data);
        KeepParse();
    }
    FText.reset();
    return stored;
}

bool TIniKey::Store(const QByteArray& data, const QByteArray& old)
{
    // Rewriting an unchanged file would only cost a disk sync: a silent refresh at every log-on
    // writes the same four values again.
    if (data == old) return true;

    // A temporary file beside the old one replaces it only when complete; never through a link
    // at the name: the settings are the user's own file.
    try {
        MakeOwnFolder(QFileInfo(FFileName).absolutePath());
        WriteOwnFile(
            FFileName,
            [&data](QIODevice& file) {
                for (qsizetype done = 0; done < data.size();) {
                    const qint64 n = file.write(data.constData() + done, data.size() - done);
                    if (n <= 0) return false;
                    done += n;
                }
                return true;
            },
            false);
    } catch (const EDorvaneError& e) {
        FFailure = e.Text().toStdString();
        return false;
    }
    return true;
}
