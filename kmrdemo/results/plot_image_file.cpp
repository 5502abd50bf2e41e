/*
 * Writes the plot image as a PNG through QSaveFile and returns an empty string on success, or the
 * first error text met.
 */
#include "results/plot_image_file.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace kmrdemo {

QString writePngFile(const QImage &image, const QString &path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        // Discards the partly written temporary file, so the target is left as it was.
        file.cancelWriting();
        return writer.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace kmrdemo
