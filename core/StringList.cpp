#include "StringList.h"

#include "RegularFile.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <array>

int CompareText(const QString& a, const QString& b)
{
    // One collator for the run: the user's locale is read once, as the lists expect.
    static const QCollator collator = [] {
        QCollator c(QLocale::system());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setIgnorePunctuation(false);
        c.setNumericMode(false);
        return c;
    }();
    const int r = collator.compare(a, b);
    if (r != 0) return r;
    // A collator may call texts equal that differ in more than case (ignorable characters);
    // they still differ as names.
    return QString::compare(a, b, Qt::CaseInsensitive);
}

QString LocalText(QByteArrayView bytes)
{
    // QString::fromLocal8Bit drops a leading U+FEFF when the locale encoding is UTF-8. Stateless:
    // a character cut off at the end is a replacement character, not silently dropped.
    QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom |
                                                        QStringConverter::Flag::Stateless);
    return decode(bytes);
}

QStringList SplitTextLines(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    QByteArray content = bytes;
    const qsizetype zero = content.indexOf('\0');
    if (zero >= 0) content.truncate(zero);
    // In the locale encoding a byte-order mark stays part of the first line.
    const QString text = encoding == QStringConverter::System
                             ? LocalText(content)
                             : QStringDecoder(encoding, QStringConverter::Flag::Stateless)(content);

    QStringList lines;
    // One slot per line ending at most, so that the list never grows by copying itself.
    lines.reserve(text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) + 1);
    // A short line seen shortly before shares that one's text: a file of a few lines repeated
    // costs a list entry per line, not a copy each.
    std::array<QString, 256> recent;
    const auto append = [&lines, &text, &recent](qsizetype from, qsizetype size) {
        const QStringView line = QStringView(text).sliced(from, size);
        if (size > 32) {
            lines.append(line.toString());
            return;
        }
        QString& seen = recent[qHash(line) % recent.size()];
        if (seen.isNull() || seen != line) seen = line.toString();
        lines.append(seen);
    };
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        append(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) append(start, n - start);
    return lines;
}

namespace
{

// A name folded as the case-insensitive comparison folds it, one code point at a time: names
// that CompareText calls equal always fold alike (the converse is checked line by line).
QString FoldedName(QStringView name)
{
    // Simple case folding keeps a character of the first 65536 among them and one beyond among
    // those beyond, so the folded name has the name's length: one allocation, none when empty.
    QString folded(name.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, name[i + 1]));
            out[i] = QChar(QChar::highSurrogate(f));
            out[++i] = QChar(QChar::lowSurrogate(f));
        } else if (c.isSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter); // as a conversion to code points does
        } else {
            out[i] = QChar(QChar::toCaseFolded(c.unicode()));
        }
    }
    return folded;
}

} // namespace

void TStringList::IndexLine(TNameIndex& index, int i) const
{
    const QString& line = FLines[i];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return;
    const QString key = FoldedName(QStringView(line).left(eq));
    const auto at = index.Ends.find(key);
    if (at == index.Ends.end()) {
        index.Ends.insert(key, {i, i});
        return;
    }
    index.Next[std::size_t(at->second)] = i;
    at->second = i;
}

int TStringList::Add(const QString& line)
{
    if (!FSorted) {
        FLines.append(line);
        // A line at the end keeps every earlier line's place: the index grows by it.
        if (FIndex) {
            FIndex->Next.push_back(-1);
            IndexLine(*FIndex, int(FLines.size()) - 1);
        }
        return int(FLines.size()) - 1;
    }
    DropIndex();
    // First position whose line is not less than the new one.
    auto it =
        std::lower_bound(FLines.begin(), FLines.end(), line,
                         [](const QString& a, const QString& b) { return CompareText(a, b) < 0; });
    const int index = int(it - FLines.begin());
    if (it != FLines.end() && CompareText(*it, line) == 0) return index;
    FLines.insert(index, line);
    return index;
}

void TStringList::Assign(const QStringList& lines)
{
    DropIndex();
    if (!FSorted) {
        FLines = lines; // shared, not copied line by line
        return;
    }
    FLines.clear();
    for (const QString& line : lines)
        Add(line);
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted && !FSorted) Sort();
    FSorted = sorted;
}

void TStringList::Sort()
{
    DropIndex();
    std::stable_sort(FLines.begin(), FLines.end(),
                     [](const QString& a, const QString& b) { return CompareText(a, b) < 0; });
}

int TStringList::Find(const QString& line) const
{
    int lo = 0;
    int hi = int(FLines.size()) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareText(FLines[mid], line);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else
            return mid;
    }
    return -1;
}

int TStringList::IndexOf(const QString& line) const
{
    for (int i = 0; i < FLines.size(); ++i)
        if (CompareText(FLines[i], line) == 0) return i;
    return -1;
}

QString TStringList::NameOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString TStringList::ValueOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int TStringList::IndexOfName(const QString& name) const
{
    if (!FIndex) {
        FIndex.emplace();
        FIndex->Next.assign(std::size_t(FLines.size()), -1);
        for (int i = 0; i < FLines.size(); ++i)
            IndexLine(*FIndex, i);
    }
    const auto it = FIndex->Ends.constFind(FoldedName(name));
    if (it == FIndex->Ends.constEnd()) return -1;
    // The lines of the same folded name in order; the first the comparison accepts wins.
    for (int i = it->first; i >= 0; i = FIndex->Next[std::size_t(i)]) {
        const QString& line = FLines[i];
        if (CompareText(QStringView(line).left(line.indexOf(QLatin1Char('='))).toString(), name) ==
            0)
            return i;
    }
    return -1;
}

QString TStringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueOf(FLines[i]);
}

void TStringList::LoadFromFile(const QString& fileName)
{
    Assign(SplitTextLines(ReadRegularFile(fileName)));
}
