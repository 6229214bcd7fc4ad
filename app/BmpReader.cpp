#include "BmpReader.h"

#include "calendar/Errors.h"
#include "calendar/ImageMemory.h"
#include "calendar/RegularFile.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DORVANE_BMP_SSSE3 1
#endif

namespace
{

constexpr std::size_t kFileHeaderBytes = 14;
constexpr quint32 kRgb = 0;       // BI_RGB: no compression
constexpr quint32 kBitFields = 3; // BI_BITFIELDS: no compression, colour masks given
// The longest headers: the file header and the 124-byte information header.
constexpr qint64 kMaxHeadBytes = 14 + 124;
// A quarter of a small second-level cache: with the image rows it converts into, the chunk
// stays in that cache, also while the second processor reads its own.
constexpr qint64 kChunkBytes = 128 << 10;
// Pictures from this size on (a 1920 x 1080 screen's takes 7.9 MiB) are read by two threads:
// below it, starting one costs about what it saves.
constexpr qint64 kTwoPartBytes = 4 << 20;
// Pictures from this size on are larger than the caches of most processors; their pixels are
// streamed to memory.
constexpr qint64 kStreamBytes = 16 << 20;

quint16 Le16(const uchar* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 Le32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}

// The information headers this reader knows: the 40-byte one and its successors with colour
// space (108 bytes, "V4") and profile (124, "V5"). The 12-byte, the OS/2 and the rare 52- and
// 56-byte forms are left to Qt.
bool KnownInfoHeader(quint32 bytes)
{
    return bytes == 40 || bytes == 108 || bytes == 124;
}

// Four 24-bit pixels at a time from twelve bytes; the bytes of one row never run out, so
// nothing past the row is read.
void Row24(const uchar* from, quint32* to, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4, from += 12) {
        const quint32 a = Le32(from), b = Le32(from + 4), c = Le32(from + 8);
        to[x] = a | 0xFF000000u;
        to[x + 1] = (a >> 24) | (b << 8) | 0xFF000000u;
        to[x + 2] = (b >> 16) | (c << 16) | 0xFF000000u;
        to[x + 3] = (c >> 8) | 0xFF000000u;
    }
    for (; x < width; ++x, from += 3)
        to[x] = 0xFF000000u | quint32(from[2]) << 16 | quint32(from[1]) << 8 | from[0];
}

#ifdef DORVANE_BMP_SSSE3
// Sixteen pixels from 48 bytes per step: three loads, and byte shuffles spread each three
// bytes over four. Nearly every x86 processor of the last fifteen years has the shuffle (SSSE3);
// the others take Row24. Streamed, the stores go to memory past the caches: a picture larger
// than the caches would only push out what is in them, and is written faster so.
template <bool Stream>
__attribute__((target("ssse3"))) void Row24Ssse3(const uchar* from, quint32* to, int width)
{
    int x = 0;
    if constexpr (Stream) {
        // Streamed stores need 16-byte aligned addresses: the first pixels up to one go singly.
        const auto misaligned = int(reinterpret_cast<std::uintptr_t>(to) % 16 / 4);
        x = std::min(width, (4 - misaligned) % 4);
        Row24(from, to, x);
        from += 3 * x;
    }
    // Bytes 0-11 of a register hold four pixels; each gets its fourth byte.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 16 <= width; x += 16, from += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i quads[4] = {a, _mm_alignr_epi8(b, a, 12), _mm_alignr_epi8(c, b, 8),
                                  _mm_srli_si128(c, 4)};
        for (int q = 0; q < 4; ++q) {
            auto* out = reinterpret_cast<__m128i*>(to + x + 4 * q);
            const __m128i pixels = _mm_or_si128(_mm_shuffle_epi8(quads[q], spread), opaque);
            if constexpr (Stream)
                _mm_stream_si128(out, pixels);
            else
                _mm_storeu_si128(out, pixels);
        }
    }
    Row24(from, to + x, width - x);
}
#endif

using TRowConverter = void (*)(const uchar* from, quint32* to, int width);

TRowConverter Row24Converter(bool stream)
{
#ifdef DORVANE_BMP_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return stream ? Row24Ssse3<true> : Row24Ssse3<false>;
#endif
    (void)stream;
    return Row24;
}

// Waits until the streamed stores are in memory, where other threads see them.
void EndStreaming()
{
#ifdef DORVANE_BMP_SSSE3
    _mm_sfence();
#endif
}

void Row32(const uchar* from, quint32* to, int width)
{
    // The fourth byte is no alpha for the screen image: an opaque picture in any case.
    for (int x = 0; x < width; ++x, from += 4)
        to[x] = Le32(from) | 0xFF000000u;
}

} // namespace

std::optional<TPlainBmp> ParsePlainBmp(const uchar* head, std::size_t headSize, qint64 fileSize)
{
    // Only the bytes of the file count; the head holds its start, all of it if shorter.
    const std::size_t size = std::size_t(std::min<qint64>(qint64(headSize), fileSize));
    if (size < 2 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
    if (size < kFileHeaderBytes + 4) throw EInvalidGraphic(); // not even the header's size
    const quint32 infoBytes = Le32(head + kFileHeaderBytes);
    if (!KnownInfoHeader(infoBytes)) return std::nullopt;
    if (size < kFileHeaderBytes + infoBytes) throw EInvalidGraphic();
    const uchar* info = head + kFileHeaderBytes;

    const qint64 width = qint32(Le32(info + 4));
    const qint64 height = qint32(Le32(info + 8));
    const quint16 planes = Le16(info + 12);
    const quint16 bits = Le16(info + 14);
    const quint32 compression = Le32(info + 16);
    if (planes != 1) return std::nullopt;
    std::size_t headersEnd = kFileHeaderBytes + infoBytes;
    if (bits == 24) {
        if (compression != kRgb) return std::nullopt;
    } else if (bits == 32) {
        if (compression == kBitFields) {
            // The 40-byte header has its three masks after it, the longer ones inside.
            const uchar* masks = info + 40;
            if (infoBytes == 40) {
                headersEnd += 12;
                if (size < headersEnd) throw EInvalidGraphic();
            }
            if (Le32(masks) != 0x00FF0000u || Le32(masks + 4) != 0x0000FF00u ||
                Le32(masks + 8) != 0x000000FFu)
                return std::nullopt;
        } else if (compression != kRgb) {
            return std::nullopt;
        }
    } else {
        return std::nullopt; // palettes, 16 bits, compressed pixels
    }
    const quint32 offset = Le32(head + 10);
    if (offset < headersEnd) return std::nullopt; // pixels inside the headers: Qt decides

    // A negative height stores the rows top-down.
    const bool topDown = height < 0;
    const qint64 rows = topDown ? -height : height;
    if (width <= 0 || rows == 0 || width > kMaxPictureBytes / 4 / rows) throw EInvalidGraphic();
    TPlainBmp bmp;
    bmp.Width = int(width);
    bmp.Height = int(rows);
    bmp.Bits = bits;
    bmp.TopDown = topDown;
    bmp.Offset = offset;
    bmp.Stride = (width * bits + 31) / 32 * 4;
    if (bmp.PixelsEnd() > fileSize) throw EInvalidGraphic();
    return bmp;
}

QImage TPlainBmp::NewImage() const
{
    return UninitializedImage(Width, Height);
}

void TPlainBmp::ConvertRows(const uchar* from, int firstRow, int count, uchar* bits,
                            qsizetype bytesPerLine) const
{
    const bool stream = qint64(Width) * Height * 4 >= kStreamBytes;
    const TRowConverter convert = Bits == 24 ? Row24Converter(stream) : Row32;
    for (int row = firstRow; row < firstRow + count; ++row, from += Stride) {
        uchar* line = bits + (TopDown ? row : Height - 1 - row) * bytesPerLine;
        convert(from, reinterpret_cast<quint32*>(line), Width);
    }
    if (stream) EndStreaming();
}

std::optional<QImage> ReadPlainBmp(const uchar* data, std::size_t size)
{
    const std::optional<TPlainBmp> bmp = ParsePlainBmp(data, size, qint64(size));
    if (!bmp) return std::nullopt;
    QImage image = bmp->NewImage();
    bmp->ConvertRows(data + bmp->Offset, 0, bmp->Height, image.bits(), image.bytesPerLine());
    return image;
}

std::optional<TPlainBmp> ReadPlainBmpHeader(QIODevice& file)
{
    uchar head[kMaxHeadBytes];
    const qint64 headSize = file.read(reinterpret_cast<char*>(head), kMaxHeadBytes);
    if (headSize < 0) return std::nullopt;
    return ParsePlainBmp(head, std::size_t(headSize), file.size());
}

std::optional<QImage> ReadPlainBmp(QFile& file)
{
    const std::optional<TPlainBmp> bmp = ReadPlainBmpHeader(file);
    if (!bmp) return std::nullopt;
    const qint64 fileSize = file.size();
    QImage image = bmp->NewImage();
    // Taken once here: the image's own accessors count each call, which two threads must not.
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    // Rows come in chunks that stay in the processor's cache until converted: several times as
    // fast as converting from a mapping of the whole file, which faults and misses all along.
    const int chunkRows = int(std::clamp<qint64>(kChunkBytes / bmp->Stride, 1, bmp->Height));
    const std::size_t chunkBytes = std::size_t(chunkRows * bmp->Stride);
    // A large picture is read and converted by two threads, half the rows each: reading from
    // the system's cache and the first writes to new memory cost about as much as the
    // conversion, and all three share out.
    const bool twoParts = image.sizeInBytes() >= kTwoPartBytes &&
                          std::thread::hardware_concurrency() >= 2 && bmp->Height >= 2;
    // A chunk for each thread, taken here: a lack of memory is no invalid picture.
    std::vector<uchar> chunks(twoParts ? 2 * chunkBytes : chunkBytes);
    // Stored rows [first, end) through the chunk: whether the file held them all.
    const auto readRows = [&](int first, int end, uchar* chunk) noexcept {
        for (int row = first; row < end; row += chunkRows) {
            const int count = std::min(chunkRows, end - row);
            const qint64 at = bmp->Offset + qint64(row) * bmp->Stride;
            // The last row needs no padding after it.
            const qint64 wanted = std::min(qint64(count) * bmp->Stride, fileSize - at);
            const qint64 needed = qint64(count - 1) * bmp->Stride + bmp->RowPixelBytes();
            const qint64 got = ReadRegularFileAt(file, at, reinterpret_cast<char*>(chunk), wanted);
            if (got < needed) return false; // the file shrank under us
            bmp->ConvertRows(chunk, row, count, bits, bytesPerLine);
        }
        return true;
    };
    const int half = bmp->Height / 2;
    int split = bmp->Height; // the rows this thread reads
    bool secondRead = true;
    bool firstRead = false;
    {
        std::jthread second;
        if (twoParts) {
            try {
                second = std::jthread(
                    [&] { secondRead = readRows(half, bmp->Height, chunks.data() + chunkBytes); });
                split = half;
            } catch (const std::system_error&) { // no thread to be had: this one reads all
            }
        }
        firstRead = readRows(0, split, chunks.data());
    }
    if (!firstRead || !secondRead) throw EInvalidGraphic();
    return image;
}
