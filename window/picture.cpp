/*
 * Checks whether a bitmap file's bytes already have the layout of a top-down 32-bit image with
 * red, green and blue masks, and if so wraps an image around those bytes without copying them.
 * rgb32BitmapInPlace checks the headers, the size and the alignment. loadPicture tries it only on
 * an uncompressed resource, because only then are the resource's bytes the file as stored, and it
 * falls back to QImage's reader otherwise.
 */
#include "window/picture.h"

#include <QResource>
#include <QtEndian>

namespace window {
namespace {

// Reads a little-endian value at a byte offset with no bounds check, so the caller must know the
// bytes reach that far. The kHeaders check covers every offset read below, up to 62 + 4 = 66.
template <typename T> T at(const uchar* data, qsizetype offset)
{
    return qFromLittleEndian<T>(data + offset);
}

} // namespace

QImage rgb32BitmapInPlace(QByteArrayView file)
{
    const auto* data = reinterpret_cast<const uchar*>(file.data());
    const qint64 size = file.size();
    constexpr qint64 kHeaders = 14 + 40 + 12; // file header, info header, masks
    if (size < kHeaders || data[0] != 'B' || data[1] != 'M')
        return {};
    const quint32 pixelOffset = at<quint32>(data, 10);
    const quint32 infoSize = at<quint32>(data, 14);
    const qint32 width = at<qint32>(data, 18);
    const qint32 height = at<qint32>(data, 22);
    // The three masks at 54, 58 and 62 sit right after a 40-byte info header, or at the same
    // places inside a larger one.
    const bool rgb32 = infoSize >= 40 && at<quint16>(data, 28) == 32 && at<quint32>(data, 30) == 3 /* BI_BITFIELDS */ &&
                       at<quint32>(data, 54) == 0x00FF0000 && at<quint32>(data, 58) == 0x0000FF00 &&
                       at<quint32>(data, 62) == 0x000000FF;
    // Top-down rows have a negative height.
    if (!rgb32 || width <= 0 || width > 32767 || height >= 0 || height < -32767 || pixelOffset < kHeaders)
        return {};
    // Pixels are 4 bytes, so rows need no padding. For example, width 100 and height −50 give
    // 400-byte lines and 20000 bytes, which must fit after pixelOffset.
    const qint64 bytesPerLine = qint64(width) * 4;
    // An image of 32-bit pixels must start on a 4-byte boundary.
    if (pixelOffset + bytesPerLine * -qint64(height) > size || quintptr(data + pixelOffset) % 4 != 0)
        return {};
    // The image points into the file's bytes, so those bytes must outlive it and every copy of it.
    return QImage(data + pixelOffset, width, -height, qsizetype(bytesPerLine), QImage::Format_RGB32);
}

QImage loadPicture(const QString& resourcePath)
{
    const QResource resource(resourcePath);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
        const QImage inPlace =
            rgb32BitmapInPlace(QByteArrayView(reinterpret_cast<const char*>(resource.data()), resource.size()));
        if (!inPlace.isNull())
            return inPlace;
    }
    return QImage(resourcePath);
}

} // namespace window
