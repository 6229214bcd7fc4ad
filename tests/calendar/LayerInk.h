#pragma once
// Where a rendered layer is covered: layers are compared by regions and bounding boxes, never
// pixel by pixel against a stored picture, since glyphs differ between font versions.

#include "uBMPCal.h"

#include <QFontMetrics>
#include <QRect>
#include <QVector>
#include <cstdint>

// Whether a layer pixel carries coverage in any colour channel.
inline bool Covered(const QImage& layer, int x, int y)
{
    const auto* row = reinterpret_cast<const std::uint32_t*>(layer.constScanLine(y));
    return (row[x] & 0x00FFFFFF) != 0;
}

// Bounding box of the covered pixels inside area (the whole layer when area is empty).
inline QRect InkBounds(const QImage& layer, QRect area = QRect())
{
    area = area.isNull() ? layer.rect() : area.intersected(layer.rect());
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Covered(layer, x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// Whether any covered pixel lies outside all of the given rectangles.
inline bool InkOutside(const QImage& layer, const QVector<QRect>& allowed)
{
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x) {
            if (!Covered(layer, x, y)) continue;
            bool inside = false;
            for (const QRect& r : allowed)
                inside = inside || r.contains(x, y);
            if (!inside) return true;
        }
    return false;
}

// Runs of rows (rows == true) or columns that hold coverage inside area, as [first, last]; runs
// fewer than join empty lines apart count as one (the letters of a word, the digits of a date).
inline QVector<QPair<int, int>> InkBands(const QImage& layer, QRect area, bool rows, int join = 1)
{
    area = area.intersected(layer.rect());
    QVector<QPair<int, int>> bands;
    const int begin = rows ? area.top() : area.left();
    const int end = rows ? area.bottom() : area.right();
    for (int i = begin; i <= end; ++i) {
        const QRect line =
            rows ? QRect(area.left(), i, area.width(), 1) : QRect(i, area.top(), 1, area.height());
        if (InkBounds(layer, line).isNull()) continue;
        if (!bands.isEmpty() && i - bands.last().second <= join)
            bands.last().second = i;
        else
            bands.append({i, i});
    }
    return bands;
}

// Sum of all colour bytes inside area: how much ink a text puts down.
inline qint64 InkMass(const QImage& layer, const QRect& area)
{
    qint64 mass = 0;
    const QRect r = area.intersected(layer.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = layer.pixel(x, y);
            mass += qRed(p) + qGreen(p) + qBlue(p);
        }
    return mass;
}

// The cell of a text drawn at (x, y): as wide as the text, as high as the font's line.
inline QRect TextCell(const TFont& font, int x, int y, const QString& text)
{
    const QFontMetrics fm(font.ToQFont());
    return QRect(x, y, fm.horizontalAdvance(text), fm.height());
}

// The calendar as the main window sets it up: one face for dates and titles, white text.
inline void UseFont(TBMPCalendar& calendar, const QString& name = QStringLiteral("Arial"),
                    int size = 16)
{
    for (TFont* font : {&calendar.DatesFont, &calendar.MonthFont}) {
        font->Name = name;
        font->Size = size;
        font->Color = 0xFFFFFF;
    }
}
