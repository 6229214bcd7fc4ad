#include "StringList.h"

#include "RegularFile.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>

int CompareText(QStringView a, QStringView b)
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
    return a.compare(b, Qt::CaseInsensitive);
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
    TStringList list;
    list.SetText(bytes, encoding);
    return list.Lines();
}

namespace
{

// The hash of a name folded as the case-insensitive comparison folds it, one code point at a
// time: names that CompareText calls equal always fold alike, so they hash alike (the converse
// is checked line by line).
size_t FoldedHash(QStringView name)
{
    // Simple case folding keeps a character of the first 65536 among them and one beyond among
    // those beyond, so the folded name has the name's length.
    QVarLengthArray<QChar, 256> folded(name.size());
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
    return qHash(QStringView(folded.data(), folded.size()));
}

} // namespace

QStringList TStringList::Lines() const
{
    QStringList lines;
    lines.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        lines.append(Line(i).toString());
    return lines;
}

void TStringList::Clear()
{
    FText.clear();
    FSpans.clear();
    DropIndex();
}

TStringList::TSpan TStringList::Append(QStringView line)
{
    const TSpan span{quint32(FText.size()), quint32(line.size())};
    // A line of this list itself moves when the text grows.
    if (line.data() >= FText.constData() && line.data() < FText.constData() + FText.size())
        FText.append(line.toString());
    else
        FText.append(line);
    return span;
}

void TStringList::IndexLine(TNameIndex& index, int i) const
{
    const QStringView line = Line(i);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return;
    const size_t key = FoldedHash(line.left(eq));
    const auto at = index.Ends.find(key);
    if (at == index.Ends.end()) {
        index.Ends.insert(key, {i, i});
        return;
    }
    index.Next[std::size_t(at->second)] = i;
    at->second = i;
}

int TStringList::Add(QStringView line)
{
    if (!FSorted) {
        FSpans.push_back(Append(line));
        // A line at the end keeps every earlier line's place: the index grows by it.
        if (FIndex) {
            FIndex->Next.push_back(-1);
            IndexLine(*FIndex, Count() - 1);
        }
        return Count() - 1;
    }
    DropIndex();
    // First position whose line is not less than the new one.
    const auto it =
        std::lower_bound(FSpans.begin(), FSpans.end(), line, [this](const TSpan& a, QStringView b) {
            return CompareText(Line(int(&a - FSpans.data())), b) < 0;
        });
    const int index = int(it - FSpans.begin());
    if (it != FSpans.end() && CompareText(Line(index), line) == 0) return index;
    const TSpan span = Append(line);
    FSpans.insert(FSpans.begin() + index, span);
    return index;
}

void TStringList::Assign(const QStringList& lines)
{
    Clear();
    if (FSorted) {
        for (const QString& line : lines)
            Add(line);
        return;
    }
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size();
    FText.reserve(size);
    FSpans.reserve(std::size_t(lines.size()));
    for (const QString& line : lines)
        FSpans.push_back(Append(line));
}

void TStringList::SetText(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    Clear();
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArrayView content = QByteArrayView(bytes).first(zero < 0 ? bytes.size() : zero);
    // In the locale encoding a byte-order mark stays part of the first line.
    FText = encoding == QStringConverter::System
                ? LocalText(content)
                : QStringDecoder(encoding, QStringConverter::Flag::Stateless)(content);

    // One slot per line ending at most, so that the list never grows by copying itself.
    FSpans.reserve(
        std::size_t(FText.count(QLatin1Char('\n')) + FText.count(QLatin1Char('\r')) + 1));
    const QChar* text = FText.constData();
    const qsizetype n = FText.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n') continue;
        FSpans.push_back({quint32(start), quint32(i - start)});
        if (c == u'\r' && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) FSpans.push_back({quint32(start), quint32(n - start)});
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted && !FSorted) Sort();
    FSorted = sorted;
}

void TStringList::Sort()
{
    DropIndex();
    std::stable_sort(FSpans.begin(), FSpans.end(), [this](const TSpan& a, const TSpan& b) {
        return CompareText(QStringView(FText).sliced(a.Start, a.Size),
                           QStringView(FText).sliced(b.Start, b.Size)) < 0;
    });
}

int TStringList::Find(QStringView line) const
{
    int lo = 0;
    int hi = Count() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareText(Line(mid), line);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else
            return mid;
    }
    return -1;
}

int TStringList::IndexOf(QStringView line) const
{
    for (int i = 0; i < Count(); ++i)
        if (CompareText(Line(i), line) == 0) return i;
    return -1;
}

QString TStringList::NameOf(QStringView line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).toString();
}

QString TStringList::ValueOf(QStringView line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1).toString();
}

int TStringList::IndexOfName(const QString& name) const
{
    if (!FIndex) {
        FIndex.emplace();
        FIndex->Next.assign(FSpans.size(), -1);
        for (int i = 0; i < Count(); ++i)
            IndexLine(*FIndex, i);
    }
    const auto it = FIndex->Ends.constFind(FoldedHash(name));
    if (it == FIndex->Ends.constEnd()) return -1;
    // The lines of the same hash in order; the first the comparison accepts wins.
    for (int i = it->first; i >= 0; i = FIndex->Next[std::size_t(i)]) {
        const QStringView line = Line(i);
        if (CompareText(line.left(line.indexOf(QLatin1Char('='))), name) == 0) return i;
    }
    return -1;
}

QString TStringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueOf(Line(i));
}

void TStringList::LoadFromFile(const QString& fileName)
{
    SetText(ReadRegularFile(fileName));
}
