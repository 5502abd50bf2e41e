// The plot's picture as a PNG file: written beside the target and renamed over it, so a
// failed save leaves an existing file as it was.
#pragma once

#include <QString>

class QImage;

namespace kmrdemo {

// Empty on success, else why the file could not be written.
QString writePngFile(const QImage &image, const QString &path);

} // namespace kmrdemo
