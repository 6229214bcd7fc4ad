#pragma once
// An ordered list of text lines with name=value lookup.
//
// The name of a line is everything before its first "=", the value everything after it; a line
// without "=" has no name and never matches. Names compare case-insensitively in the user's
// locale, nothing is trimmed, a lookup takes the first matching line and a missing name has the
// empty value. The holiday list and every list of the localisation rely on exactly these rules.

#include <QHash>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

// Locale-aware, case-insensitive comparison (<0, 0, >0) in the user's locale.
int CompareText(QStringView a, QStringView b);

// 8-bit text in the system's locale encoding as it is: a leading U+FEFF is a character like any
// other, not a byte-order mark to drop.
QString LocalText(QByteArrayView bytes);

// Splits 8-bit text (by default in the system's locale encoding) into lines ending in CR LF, CR
// or LF; a zero byte ends the content and a last line without an ending still counts. In another
// encoding a leading byte-order mark is dropped.
QStringList SplitTextLines(const QByteArray& bytes,
                           QStringConverter::Encoding encoding = QStringConverter::System);

class TStringList
{
public:
    int Count() const { return int(FSpans.size()); }
    // The line without a copy; valid until the list changes.
    QStringView Line(int i) const
    {
        return QStringView(FText).sliced(FSpans[i].Start, FSpans[i].Size);
    }
    QString operator[](int i) const { return Line(i).toString(); }
    QStringList Lines() const; // a copy of every line

    void Clear();
    // Appends; on a sorted list inserts in order and ignores a line equal to one already there.
    // Returns the index of the line (of the equal one when ignored).
    int Add(QStringView line);
    void Assign(const QStringList& lines);
    // Replaces all lines with those of the text (SplitTextLines' rules).
    void SetText(const QByteArray& bytes,
                 QStringConverter::Encoding encoding = QStringConverter::System);

    // Sorted lists keep their lines ordered by CompareText.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    void Sort();
    // Halving search of a sorted list for a whole line, case ignored. Index or -1.
    int Find(QStringView line) const;
    // Linear search for a whole line, case ignored. Index or -1.
    int IndexOf(QStringView line) const;

    static QString NameOf(QStringView line);  // empty when the line has no "="
    static QString ValueOf(QStringView line); // empty when the line has no "="
    static bool HasName(QStringView line) { return line.contains(QLatin1Char('=')); }

    // First line whose name matches, or -1. The names are indexed at the first lookup after a
    // change, so that a list of millions of lines costs one pass, not one per lookup.
    int IndexOfName(const QString& name) const;
    // Value of the first line whose name matches; the empty text when none does.
    QString Values(const QString& name) const;

    // Replaces all lines with the file's lines (8-bit locale encoding, SplitTextLines).
    // Throws EFOpenError when the file cannot be read as ReadRegularFile reads it.
    void LoadFromFile(const QString& fileName);

private:
    // The lines are kept as one text and each line's place in it: a file of millions of short
    // lines costs its text and a few bytes a line, not a string each.
    struct TSpan {
        quint32 Start;
        quint32 Size;
    };
    struct TNameIndex {
        // By the hash of each folded name: its first and last line; every line's next one of
        // the same hash, or -1 (the lines without a name have none).
        QHash<size_t, std::pair<int, int>> Ends;
        std::vector<int> Next;
    };
    void IndexLine(TNameIndex& index, int i) const;
    void DropIndex() { FIndex.reset(); }
    TSpan Append(QStringView line);

    QString FText;
    std::vector<TSpan> FSpans;
    bool FSorted = false;
    // Built by the lookups of an unchanged list, hence mutable; the list is used by one thread.
    mutable std::optional<TNameIndex> FIndex;
};
