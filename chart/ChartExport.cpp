/*
 * Renders the chart's plot into raster images and vector metafiles, and sends them to files, the
 * clipboard or a printer. Bitmap refreshes the series and paints the plot onto a white image of
 * the plot's size. BMP, JPEG, clipboard and printing all start from that image. EMF and WMF
 * instead record the same drawing through a MetafileRecorder and pass the recording to a
 * byte-format function. Every file goes through WriteFileAtomically.
 */
#include "chart/Chart.h"

#include "chart/ChartPlot.h"
#include "chart/EmfWriter.h"
#include "chart/MetafileRecorder.h"
#include "chart/WmfWriter.h"
#include "platform/AtomicFile.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>

namespace {

// The 16 colours of the Windows system palette, which pictures are reduced to before JPEG compression.
QList<QRgb> SystemPalette16() {
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// A null image, which comes from a plot of zero size, returns false without opening the file.
// Otherwise the result is whatever WriteFileAtomically reports for the save callback.
bool SaveImage(const QImage &image, const QString &path, const char *format, int quality) {
    return !image.isNull() &&
           WriteFileAtomically(path, [&](QIODevice &file) { return image.save(&file, format, quality); });
}

} // namespace

QImage TChart::Bitmap() {
    // The series are updated first, so that the picture shows their current points.
    UpdateSeries();
    if (plot_->width() <= 0 || plot_->height() <= 0)
        return {};
    QImage image(plot_->size(), QImage::Format_RGB32);
    // The image's pixels start uninitialised, so the background the plot does not paint would
    // otherwise be garbage.
    image.fill(Qt::white);
    QCPPainter painter(&image);
    plot_->toPainter(&painter, image.width(), image.height());
    return image;
}

bool TChart::SavePicture(const QString &path) {
    // The suffix is compared in lower case, so "A.JPG" saves as JPEG. Any other suffix, "jpeg"
    // included, returns false and writes nothing.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("bmp"))
        return SaveToBitmapFile(path);
    if (extension == QLatin1String("jpg"))
        return SaveToJpegFile(path);
    if (extension == QLatin1String("emf"))
        return SaveToMetafileEnh(path);
    if (extension == QLatin1String("wmf"))
        return SaveToMetafile(path);
    return false;
}

bool TChart::SaveToBitmapFile(const QString &path) {
    return SaveImage(Bitmap(), path, "BMP", -1);
}

QImage TChart::FramedBitmap16() {
    QImage image = Bitmap();
    if (image.isNull())
        return image;
    {
        // The painter lives in its own block, so it has ended on the image before convertToFormat
        // copies it.
        QPainter frame(&image);
        frame.setPen(Qt::black);
        frame.drawRect(0, 0, image.width() - 1, image.height() - 1);
    }
    // Pixels are mapped onto the 16-colour palette without dithering patterns. Every colour
    // outside it snaps to a palette entry.
    return image.convertToFormat(QImage::Format_Indexed8, SystemPalette16(), Qt::ThresholdDither | Qt::AvoidDither);
}

bool TChart::SaveToJpegFile(const QString &path) {
    const QImage reduced = FramedBitmap16();
    // The 16-colour image is widened back to RGB32 before it is saved at JPEG quality 90.
    return !reduced.isNull() && SaveImage(reduced.convertToFormat(QImage::Format_RGB32), path, "JPG", 90);
}

bool TChart::SaveMetafile(const QString &path, QByteArray (*format)(const MetafileDrawing &)) {
    // A zero-size plot writes nothing and returns false. The size is checked before the series are
    // updated.
    if (plot_->width() <= 0 || plot_->height() <= 0)
        return false;
    UpdateSeries();
    MetafileRecorder recorder(plot_->size());
    {
        QCPPainter painter(&recorder);
        // Vectorised mode with no caching keeps labels and layers as drawing commands in the
        // recording rather than cached pixmaps.
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        plot_->toPainter(&painter, plot_->width(), plot_->height());
    }
    // The painter has ended at the close of the block above, so the recording is complete. format
    // is EmfBytes or WmfBytes.
    const QByteArray bytes = format(recorder.Drawing());
    return WriteFileAtomically(path, bytes);
}

bool TChart::SaveToMetafileEnh(const QString &path) {
    return SaveMetafile(path, EmfBytes);
}

bool TChart::SaveToMetafile(const QString &path) {
    return SaveMetafile(path, WmfBytes);
}

void TChart::CopyToClipboardBitmap() {
    QGuiApplication::clipboard()->setImage(Bitmap());
}

bool TChart::Print(QPrinter &printer) {
    const QImage image = Bitmap();
    if (image.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    // The image fills the page as far as its aspect ratio allows, anchored at the top left. For
    // example, 800×400 on a 4000×6000 page prints at 4000×2000.
    const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(page.topLeft(), size), image);
    return painter.end();
}
