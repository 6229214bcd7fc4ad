// The settings key as a file in Qt's INI format. QSettings itself is not used: its save renames
// a partly written file into place when the disk fills up, and it keeps parsed files in a
// cache keyed by size and time stamp, which can miss a change made within the same
// millisecond. So values are read and written here, with the escaping and quoting rules of Qt's
// INI format so that either side reads the other: the file is read once per operation (a key
// object's reads, one write, or one update of several values) and parsed only when its bytes
// differ from those the keys of a refresh last parsed. The parse keeps each line's place in the
// file's bytes; a write changes the list of places and writes the file out of the two.

#include "LinuxDesktop.h"

#include "Errors.h"
#include "OwnFile.h"
#include "RegularFile.h"
#include "StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

namespace
{

// UTF-8's byte-order mark, which Qt's reader skips at the start of the file.
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// A line of the file, or a run of lines without a key, as its place in the file's bytes: a file of
// millions of lines costs its bytes and a few words a line, not a string or two each.
struct TIniLine {
    quint32 Start = 0; // in the file's bytes, or in the written text when Written
    quint32 Size = 0;  // up to the end of its (last) line, without the line ending
    // A key's line: where its key starts. A run without keys: one past the end of its last line
    // that is not blank, 0 when every one is blank (a new key goes after that line).
    quint32 Mark = 0;
    quint32 KeySize : 27 = 0;  // 0 for a section and a run without keys
    quint32 IsSection : 1 = 0; // a "[name]" line
    quint32 InGeneral : 1 = 0; // in [General] or before any section
    quint32 Escaped : 1 = 0;   // the key holds "%" or "\", which stand for other characters
    quint32 Written : 1 = 0;   // the text is one this key wrote, not the file's

    bool IsKey() const { return KeySize != 0; }
    bool IsRun() const { return !IsSection && !IsKey(); }
    // A line that holds more than blanks, and so whose value, section or comment a new key
    // follows.
    bool HasText() const { return IsSection || IsKey() || Mark != 0; }
};
static_assert(sizeof(TIniLine) == 16);

} // namespace

// The file as read with its lines, and the lines this key wrote since.
struct TIniKey::TText {
    QByteArray Bytes;    // the file as parsed, which the lines point into
    QByteArray Written;  // the text of the lines written since
    QByteArray Original; // the file as it is now; empty when there is no file
    std::vector<TIniLine> Lines;

    QByteArrayView Text(const TIniLine& line) const
    {
        return QByteArrayView(line.Written ? Written : Bytes).sliced(line.Start, line.Size);
    }
    QByteArrayView Key(const TIniLine& line) const
    {
        return Text(line).sliced(line.Mark, line.KeySize);
    }
};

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

// The character of an escaped key at `at`, moving `at` past it: "%XX" and "%UXXXX" stand for
// characters, "\" for "/".
char16_t NextKeyChar(QByteArrayView key, qsizetype& at)
{
    const char c = key[at];
    int u = -1;
    if (c == '%' && at + 1 < key.size() && key[at + 1] == 'U' && (u = HexAt(key, at + 2, 4)) >= 0) {
        at += 6;
    } else if (c == '%' && (u = HexAt(key, at + 1, 2)) >= 0) {
        at += 3;
    } else {
        ++at;
        u = c == '\\' ? '/' : uchar(c);
    }
    return char16_t(u);
}

bool HasKeyEscape(QByteArrayView key)
{
    return std::any_of(key.begin(), key.end(), [](char c) { return c == '%' || c == '\\'; });
}

QString UnescapedKey(QByteArrayView key)
{
    // Most keys hold no escape: each byte is its character.
    if (!HasKeyEscape(key)) return QString::fromLatin1(key);
    QString out;
    for (qsizetype i = 0; i < key.size();)
        out += QChar(NextKeyChar(key, i));
    return out;
}

// Whether the escaped key stands for `name`, without making a string of it: a read passes over
// every key of the file.
bool KeyIs(QByteArrayView key, bool escaped, QStringView name)
{
    if (!escaped) return key.size() == name.size() && QLatin1String(key) == name;
    qsizetype k = 0;
    for (qsizetype i = 0; i < key.size(); ++k)
        if (k == name.size() || NextKeyChar(key, i) != name[k]) return false;
    return k == name.size();
}

// Whether the line's key is long enough to stand for `name`: each escape stands for one
// character, other bytes for their own. Most keys of a file are told apart by this alone.
bool KeyMayBe(const TIniLine& line, QStringView name)
{
    return line.Escaped ? line.KeySize >= name.size() : line.KeySize == name.size();
}

bool IsGeneral(QByteArrayView section)
{
    const QLatin1String general("General");
    if (!HasKeyEscape(section))
        return QLatin1String(section).compare(general, Qt::CaseInsensitive) == 0;
    return UnescapedKey(section).compare(general, Qt::CaseInsensitive) == 0;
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

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the line ending at `at`: CR LF, CR or LF.
qsizetype EndingAt(QByteArrayView data, qsizetype at)
{
    if (at >= data.size()) return 0;
    return data[at] == '\r' && at + 1 < data.size() && data[at + 1] == '\n' ? 2 : 1;
}

// Splits the file into its lines (ending in CR LF, CR or LF), kept as places in its bytes for a
// faithful rewrite. Lines that hold no key and no section next to each other are one run: a file
// of millions of blank lines, comments or lines without a name costs a few entries, not one each.
std::shared_ptr<TIniKey::TText> ParseIni(QByteArray data)
{
    auto text = std::make_shared<TIniKey::TText>();
    const QByteArrayView d(data);
    const qsizetype begin = d.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    std::vector<TIniLine>& lines = text->Lines;
    // No growth by copying: at most a line a line ending, and at most a key or section a "=" or
    // "[" with a run of other lines before each; room for a few new keys.
    const auto count = [&d](char c) { return std::count(d.begin(), d.end(), c); };
    lines.reserve(std::size_t(
        std::min(count('\n') + count('\r') + 1, 2 * (count('=') + count('[')) + 1) + 8));
    bool inGeneral = true; // keys before any section belong to [General]
    for (qsizetype pos = begin; pos < d.size();) {
        qsizetype end = pos;
        while (end < d.size() && d[end] != '\n' && d[end] != '\r')
            ++end;
        qsizetype first = pos, last = end; // the line trimmed
        while (first < last && IsBlank(d[first]))
            ++first;
        while (last > first && IsBlank(d[last - 1]))
            --last;
        const QByteArrayView trimmed = d.sliced(first, last - first);
        TIniLine line;
        line.Start = quint32(pos);
        line.Size = quint32(end - pos);
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            inGeneral = IsGeneral(trimmed.sliced(1, (close < 0 ? trimmed.size() : close) - 1));
            line.IsSection = 1;
        } else if (!trimmed.isEmpty() && !trimmed.startsWith(';')) {
            const qsizetype equals = trimmed.indexOf('=');
            if (equals > 0) {
                const QByteArrayView key = trimmed.first(equals).trimmed();
                line.Mark = quint32(first - pos);
                line.KeySize = quint32(key.size());
                line.Escaped = HasKeyEscape(key);
            }
        }
        line.InGeneral = inGeneral;
        if (line.IsRun()) {
            const quint32 mark = trimmed.isEmpty() ? 0 : line.Size + 1;
            if (!lines.empty() && lines.back().IsRun()) {
                TIniLine& run = lines.back();
                run.Size = quint32(end - run.Start);
                if (mark != 0) run.Mark = run.Size + 1;
            } else {
                line.Mark = mark;
                lines.push_back(line);
            }
        } else {
            lines.push_back(line);
        }
        pos = end + EndingAt(d, end);
    }
    text->Bytes = data;
    text->Original = std::move(data);
    return text;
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
        FText = FLast->Text; // shared until this key changes a line
        return true;
    }
    FText = ParseIni(std::move(content));
    KeepParse();
    return true;
}

void TIniKey::KeepParse()
{
    // The text of replaced lines stays until the file is parsed again: a long session's saves
    // do that now and then.
    if (FText->Written.size() > (1 << 16)) FText = ParseIni(FText->Original);
    if (!FLast) return;
    FLast->FileName = FFileName;
    FLast->Text = FText;
}

void TIniKey::OwnText()
{
    if (FText.use_count() == 1) return;
    // The last parse is only a cache: taking it over costs the next key a parse of its own,
    // a copy would cost memory the size of the lines.
    if (FLast && FLast->Text == FText && FText.use_count() == 2)
        FLast->Text.reset();
    else
        FText = std::make_shared<TText>(*FText);
}

std::optional<std::string> TIniKey::ReadRaw(const std::string& name)
{
    if (!Load()) return std::nullopt;
    const QString key = LocalText(name);
    if (key.isEmpty()) return std::nullopt;
    // A later line of the same name wins, as in Qt. A refresh reads some 50 values: a pass over
    // the lines for each costs less than indexing a file of millions of names.
    const TText& text = *FText;
    for (auto line = text.Lines.crbegin(); line != text.Lines.crend(); ++line) {
        if (!line->InGeneral || !line->IsKey() || !KeyMayBe(*line, key) ||
            !KeyIs(text.Key(*line), line->Escaped, key))
            continue;
        const QByteArrayView entry = text.Text(*line).trimmed();
        const std::optional<QString> value = UnescapedValue(entry.sliced(entry.indexOf('=') + 1));
        if (!value) return std::nullopt;
        return value->toLocal8Bit().toStdString();
    }
    return std::nullopt;
}

bool TIniKey::WriteRaw(const std::string& name, const std::string& value)
{
    FFailure.clear();
    // A write of its own builds on the file as it is now; one of an update on the batch.
    if (!FUpdating) FText.reset();
    if (!Load()) return false;
    OwnText();
    TText& text = *FText;
    std::vector<TIniLine>& lines = text.Lines;
    const QString key = LocalText(name);
    const QByteArray escapedKey = EscapedKey(key);
    TIniLine entry;
    entry.Start = quint32(text.Written.size());
    entry.InGeneral = 1;
    entry.KeySize = quint32(escapedKey.size());
    entry.Escaped = HasKeyEscape(escapedKey);
    entry.Written = 1;
    text.Written += escapedKey + '=' + EscapedValue(LocalText(value));
    entry.Size = quint32(text.Written.size() - entry.Start);

    // Replace the value where it stands (dropping repeats), else add it after the last line of
    // [General] that is not blank, else open [General] at the top.
    bool placed = false;
    qsizetype lastInGeneral = -1, generalHeader = -1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TIniLine line = lines[i];
        if (line.IsSection && line.InGeneral && generalHeader < 0) generalHeader = qsizetype(kept);
        if (line.InGeneral && line.IsKey() && KeyMayBe(line, key) &&
            KeyIs(text.Key(line), line.Escaped, key)) {
            if (placed) continue; // a repeat: dropped
            line = entry;
            placed = true;
        }
        if (line.InGeneral && !line.IsSection && line.HasText()) lastInGeneral = qsizetype(kept);
        lines[kept++] = line;
    }
    lines.resize(kept);
    if (!placed) {
        if (lastInGeneral >= 0 || generalHeader >= 0) {
            std::size_t at = std::size_t(std::max(lastInGeneral, generalHeader)) + 1;
            TIniLine& before = lines[at - 1];
            if (before.IsRun() && before.Mark != before.Size + 1) {
                // After the run's last line that is not blank: its blank lines follow the key.
                TIniLine blanks = before;
                const qsizetype end = before.Start + before.Mark - 1;
                blanks.Start = quint32(end + EndingAt(text.Bytes, end));
                blanks.Size = before.Start + before.Size - blanks.Start;
                blanks.Mark = 0;
                before.Size = before.Mark - 1;
                lines.insert(lines.begin() + qsizetype(at), blanks);
            }
            lines.insert(lines.begin() + qsizetype(at), entry);
        } else {
            const bool others = !lines.empty();
            TIniLine header;
            header.Start = quint32(text.Written.size());
            text.Written += "[General]";
            header.Size = quint32(text.Written.size() - header.Start);
            header.IsSection = 1;
            header.InGeneral = 1;
            header.Written = 1;
            TIniLine blank; // before the next section
            blank.Written = 1;
            lines.insert(lines.begin(), {header, entry});
            if (others) lines.insert(lines.begin() + 2, blank);
        }
    }
    if (FUpdating) return true; // the whole batch goes to the file at EndUpdate
    QByteArray data = Serialised();
    if (!Store(data, text.Original)) {
        FText.reset();
        return false;
    }
    // The lines are the file now: the reads after the write need no second parse.
    text.Original = std::move(data);
    KeepParse();
    return true;
}

QByteArray TIniKey::Serialised() const
{
    const TText& text = *FText;
    // The byte-order mark the reading skipped stays: a second one is part of the first line,
    // which dropping the first would turn into a section.
    QByteArray data = text.Bytes.startsWith(kByteOrderMark) ? kByteOrderMark : QByteArray();
    qsizetype size = data.size();
    for (const TIniLine& line : text.Lines)
        size += line.Size + 1;
    data.reserve(size);
    // Every line ends in LF. Lines next to each other in the file go as one piece.
    const std::vector<TIniLine>& lines = text.Lines;
    for (std::size_t i = 0; i < lines.size();) {
        if (lines[i].Written) {
            data.append(text.Text(lines[i++])).append('\n');
            continue;
        }
        const qsizetype start = lines[i].Start;
        qsizetype end = start + lines[i].Size;
        for (++i; i < lines.size() && !lines[i].Written &&
                  lines[i].Start == end + EndingAt(text.Bytes, end);
             ++i)
            end = lines[i].Start + lines[i].Size;
        QByteArrayView piece = QByteArrayView(text.Bytes).sliced(start, end - start);
        for (qsizetype cr; (cr = piece.indexOf('\r')) >= 0;) {
            data.append(piece.first(cr)).append('\n');
            piece = piece.sliced(cr + EndingAt(piece, cr));
        }
        data.append(piece).append('\n');
    }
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
        OwnText(); // an update that wrote nothing still shares the last parse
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
