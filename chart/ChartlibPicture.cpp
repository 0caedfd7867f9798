/*
 * Saves a chart as a picture file, copies it to the clipboard as a bitmap and sets its background
 * colour from a colour dialog. SaveChartPicture offers four picture formats in the program's
 * Picture folder. It then picks the TChart save method from the suffix table.
 */
#include "chart/ChartlibChart.h"

#include "chart/Chart.h"
#include "chart/ChartlibChartDialogs.h"
#include "chartlib/Chartlib.h"
#include "platform/FileFailure.h"
#include "platform/ProgramDir.h"

#include <QFileInfo>

namespace {

// Pairs a file suffix with the TChart member that writes that format; the member is called through
// the pointer on the given chart.
struct PictureFormat {
    const char *suffix;
    bool (TChart::*save)(const QString &path);
};

const PictureFormat PictureFormats[] = {
    {"jpg", &TChart::SaveToJpegFile},
    {"bmp", &TChart::SaveToBitmapFile},
    {"emf", &TChart::SaveToMetafileEnh},
    {"wmf", &TChart::SaveToMetafile},
};

} // namespace

void SaveChartPicture(QWidget *window, TChart &chart) {
    TSaveDialogRequest request;
    request.fileName = CaptionFileName(window);
    request.filters = DialogFilters(QStringLiteral("(*.jpg)|*.jpg|(*.bmp)|*.bmp|(*.emf)|*.emf|(*.wmf)|*.wmf"));
    request.folder = ProgramDir() + QStringLiteral("Picture");
    request.defaultSuffix = QStringLiteral("jpg");
    const QString fileName = AskSaveFileName(window, request);
    if (fileName.isEmpty())
        return;
    const QString suffix = QFileInfo(fileName).suffix();
    // Suffixes compare case-insensitively, so 'x.JPG' uses SaveToJpegFile; a false result reports
    // that the file could not be opened.
    for (const PictureFormat &format : PictureFormats) {
        if (suffix.compare(QLatin1String(format.suffix), Qt::CaseInsensitive) != 0)
            continue;
        if (!(chart.*format.save)(fileName))
            ShowCannotOpen(fileName);
        return;
    }
    // A name the dialog did not give a picture's extension (an answer standing in for it) is told, not
    // passed over as if it were written.
    ShowFileFailure(QStringLiteral("Рисунок записывается только в файлы .jpg, .bmp, .emf и .wmf; не записан файл"),
                    fileName, 0);
}

void CopyChartToClipboard(TChart &chart) {
    chart.CopyToClipboardBitmap();
}

void ChooseChartBackColor(QWidget *owner, TChart &chart) {
    const QColor colour = AskColor(owner, chart.BackColor());
    // An invalid colour from the dialog leaves the background unchanged.
    if (colour.isValid())
        chart.SetBackColor(colour);
}
