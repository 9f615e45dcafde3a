#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace window {

// A picture from the program's resources. A top-down 32-bit bitmap whose
// pixels are stored as B, G, R, 0xFF (BI_BITFIELDS) is already laid out as a
// QImage::Format_RGB32 image: it is shown straight from the resource data,
// with nothing decoded or copied. Any other picture goes through QImage's
// reader.
QImage loadPicture(const QString& resourcePath);

// The pixels of a bitmap file laid out as above, as an image over the file's
// own bytes; a null image for a bitmap laid out any other way.
QImage rgb32BitmapInPlace(QByteArrayView file);

} // namespace window
