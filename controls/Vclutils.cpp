/*
 * Helpers shared by the controls. They cover colour conversion between TColor and Qt, bitmap
 * masking, cutting and recolouring, text and cell drawing, gradient fills, window placement and
 * activation, a nested wait cursor, dialog-unit conversion, error raising and command-line
 * splitting. A TColor is read as a packed number with red in the low byte, green in the next and
 * blue in the third; Rgb and QColorToColor apply this layout in opposite directions. Transparency
 * goes through MaskedOut, which clears pixels that match a colour; the icon and
 * transparent-drawing functions all use it. StartWait and StopWait share one counter, so their
 * calls must pair up, and only the outermost pair changes the cursor.
 */
#include "controls/Vclutils.h"

#include "controls/LibraryErrors.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QBitmap>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Nesting depth of StartWait calls. The override cursor is set only when the depth leaves 0 and
// restored only when it returns to 0.
int waitCount = 0;

// Cursor changes need a GUI application; a plain core application has no cursor to change.
bool HasWindowSystem() {
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Only the low three bytes are used; for example, 0x0000FF is pure red and 0xFF0000 is pure blue.
QRgb Rgb(TColor color) {
    return qRgb(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// The picture with the pixels of `transparent` made fully transparent.
QImage MaskedOut(const QImage &bitmap, QRgb transparent) {
    // The comparison ignores alpha on both sides. A matching pixel becomes 0, which is fully
    // transparent.
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF))
                line[x] = 0;
    }
    return image;
}

// Dialog base units taken from the application font: the average letter width and the line height.
QSize BaseUnits() {
    const QFontMetrics metrics(QApplication::font());
    const QPoint average = GetAveCharSize(metrics);
    return {average.x(), average.y()};
}

} // namespace

QColor ColorToQColor(TColor color) {
    return QColor::fromRgb(Rgb(color));
}

// The inverse of Rgb: red goes in the low byte, and alpha is dropped.
TColor QColorToColor(const QColor &color) {
    return static_cast<TColor>(color.red()) | static_cast<TColor>(color.green()) << 8 |
           static_cast<TColor>(color.blue()) << 16;
}

QPixmap MakeBitmap(const QString &name) {
    // Looks the name up in Qt's resource system; a missing resource gives a null pixmap, not an
    // error.
    return QPixmap(QStringLiteral(":/") + name);
}

QIcon MakeIcon(const QString &name) {
    const QPixmap picture = MakeBitmap(name);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

void ResourceNotFound(const QString &name) {
    throw EResNotFound(QStringLiteral("Resource %1 not found").arg(name));
}

QPixmap CreateBitmapFromIcon(const QIcon &icon, const QSize &size, TColor backColor) {
    QPixmap bitmap(size);
    // The icon is painted over a solid backColor fill, so the icon's transparent parts take that
    // colour.
    bitmap.fill(ColorToQColor(backColor));
    QPainter painter(&bitmap);
    icon.paint(&painter, QRect(QPoint(0, 0), size));
    return bitmap;
}

QIcon CreateIconFromBitmap(const QImage &bitmap, TColor transparentColor) {
    // With clDefault, the bottom-left pixel is taken as the transparent colour.
    const QRgb transparent =
        transparentColor == clDefault ? bitmap.pixel(0, bitmap.height() - 1) : Rgb(transparentColor);
    return QIcon(QPixmap::fromImage(MaskedOut(bitmap, transparent)));
}

void AssignBitmapCell(const QImage &source, QImage &dest, int cols, int rows, int index) {
    if (source.isNull())
        return;
    // Zero or negative grid counts become 1 and a negative index becomes 0. Cells are numbered row
    // by row, so a 64-pixel-wide source with 4 columns has 16-pixel cells, and index 5 starts at x
    // 16 in the second row.
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    index = std::max(index, 0);
    const int width = source.width() / cols;
    const int height = source.height() / rows;
    dest = source.copy(index % cols * width, index / cols * height, width, height);
}

void StretchBitmapRectTransparent(QPainter &painter, int x, int y, int width, int height, const QRect &source,
                                  const QImage &bitmap, TColor transparentColor) {
    // An empty source rect means the whole bitmap, and a zero or negative target size means the
    // part's own size, so callers may pass 0 for either.
    const QRect part = source.width() < 1 || source.height() < 1 ? bitmap.rect() : source;
    if (width < 1)
        width = part.width();
    if (height < 1)
        height = part.height();
    const QRect target(x, y, width, height);
    if (transparentColor == clNone) {
        painter.drawImage(target, bitmap, part);
        return;
    }
    QRgb transparent;
    // clDefault uses the bottom-left pixel, and a one-bit bitmap always treats white as
    // transparent, whatever colour was asked for.
    if (transparentColor == clDefault)
        transparent = bitmap.pixel(0, bitmap.height() - 1);
    else if (bitmap.depth() == 1)
        transparent = qRgb(255, 255, 255);
    else
        transparent = Rgb(transparentColor);
    // Only the chosen part is masked, and it is then drawn scaled into the target rect.
    painter.drawImage(target, MaskedOut(bitmap.copy(part), transparent));
}

void DrawBitmapRectTransparent(QPainter &painter, int x, int y, const QRect &source, const QImage &bitmap,
                               TColor transparentColor) {
    StretchBitmapRectTransparent(painter, x, y, source.width(), source.height(), source, bitmap, transparentColor);
}

void DrawBitmapTransparent(QPainter &painter, int x, int y, const QImage &bitmap, TColor transparentColor) {
    StretchBitmapRectTransparent(painter, x, y, bitmap.width(), bitmap.height(), bitmap.rect(), bitmap,
                                 transparentColor);
}

QImage ChangeBitmapColor(const QImage &bitmap, TColor color, TColor newColor) {
    // The result is filled with newColor and the bitmap is drawn over it with pixels of color left
    // transparent, so those pixels show newColor.
    QImage result(bitmap.size(), QImage::Format_RGB32);
    result.fill(ColorToQColor(newColor));
    QPainter painter(&result);
    DrawBitmapTransparent(painter, 0, 0, bitmap, color);
    return result;
}

QImage CreateDisabledBitmapEx(const QImage &bitmap, TColor outlineColor, TColor backColor, TColor highlightColor,
                              TColor shadowColor, bool drawHighlight) {
    QImage result(bitmap.size(), QImage::Format_RGB32);
    result.fill(ColorToQColor(backColor));
    const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
    const QRgb outline = Rgb(outlineColor) & 0xFFFFFF;
    // The brush paints where the monochrome copy is black, that is on every pixel not of the outline colour.
    const auto paint = [&](int shift, QRgb colour) {
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                if ((source.pixel(x, y) & 0xFFFFFF) != outline && result.rect().contains(x + shift, y + shift))
                    result.setPixel(x + shift, y + shift, colour);
    };
    // The highlight copy goes one pixel down and right, and the shadow copy is then painted over
    // it at the original place. This leaves a highlight edge at the bottom-right, while
    // outline-coloured pixels keep backColor.
    if (drawHighlight)
        paint(1, Rgb(highlightColor));
    paint(0, Rgb(shadowColor));
    return result;
}

QImage CreateDisabledBitmap(const QImage &bitmap, TColor outlineColor) {
    // Takes the application palette's Button colour for the background, Light for the highlight
    // and Dark for the shadow.
    const QPalette palette = QApplication::palette();
    return CreateDisabledBitmapEx(bitmap, outlineColor, QColorToColor(palette.color(QPalette::Button)),
                                  QColorToColor(palette.color(QPalette::Light)),
                                  QColorToColor(palette.color(QPalette::Dark)), true);
}

QImage CreateTwoColorsBrushPattern(TColor color1, TColor color2) {
    QImage pattern(8, 8, QImage::Format_RGB32);
    pattern.fill(ColorToQColor(color1));
    // A checkerboard: color2 where row and column have the same parity and color1 elsewhere, so
    // pixel (0,0) is color2.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (y % 2 == x % 2)
                pattern.setPixel(x, y, Rgb(color2));
    return pattern;
}

void ShadeRect(QImage &image, const QRect &rect) {
    static constexpr uint8_t rows[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    // The rect is clipped to the image first, and the pattern repeats every 8 pixels in both
    // directions.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!(rows[y % 8] & (0x80 >> (x % 8)))) // a clear pattern bit is black: AND makes the pixel black
                image.setPixel(x, y, qRgb(0, 0, 0));
}

QString MinimizeText(const QString &text, const QFontMetrics &metrics, int maxWidth) {
    QString result = text;
    int i = 1;
    // Text that already fits is returned unchanged. Otherwise characters are cut from the end one
    // more at a time with "..." added, until the text fits or i passes the length. The first cut
    // of abcdef is abcd... because i goes from 1 to 2 before cutting. The result may be just "..."
    // even when that is still too wide.
    while (i <= text.size() && metrics.horizontalAdvance(result) > maxWidth) {
        ++i;
        result = text.left(std::max<qsizetype>(text.size() - i, 0)) + QStringLiteral("...");
    }
    return result;
}

QPoint GetAveCharSize(const QFontMetrics &metrics) {
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    // The average width over the 52 ASCII letters, divided as integers, together with the font's
    // full line height.
    return {metrics.horizontalAdvance(letters) / 52, metrics.height()};
}

void WriteText(QPainter &painter, const QRect &rect, int dx, int dy, const QString &text, TAlignment alignment,
               bool wordWrap, bool rightToLeft) {
    // Right-to-left swaps left and right justification; centred text stays centred.
    if (rightToLeft && alignment != taCenter)
        alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
    painter.save();
    painter.setClipRect(rect);
    // Single-line text is placed by hand from its measured width, and right-justified text keeps 3
    // pixels from the right edge and ignores dx. Wrapped text, or text with carriage returns, goes
    // through Qt's rectangle layout with dx and dy as insets.
    if (!wordWrap && !text.contains(QLatin1Char('\r'))) {
        const int width = painter.fontMetrics().horizontalAdvance(text);
        int x = rect.left() + dx;
        if (alignment == taRightJustify)
            x = rect.left() + rect.width() - width - 3;
        else if (alignment == taCenter)
            x = rect.left() + rect.width() / 2 - width / 2;
        // The baseline lies dy below the top plus the font's ascent.
        painter.drawText(QPoint(x, rect.top() + dy + painter.fontMetrics().ascent()), text);
    } else {
        int flags = Qt::TextExpandTabs | Qt::AlignTop;
        flags |= alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        if (wordWrap)
            flags |= Qt::TextWordWrap;
        painter.drawText(QRect(rect.left() + dx, rect.top() + dy, rect.width() - 1 - dx, rect.height() - 1 - dy),
                         flags, text);
    }
    painter.restore();
}

void DrawCellTextEx(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment,
                    TVertAlignment vertAlignment, bool wordWrap, bool rightToLeft) {
    const int lineHeight = painter.fontMetrics().height();
    // Top alignment uses a 2-pixel inset, centred text keeps at least 1 pixel and bottom text at
    // least 2. For example, with a rect height of 20 and a line height of 14, centring gives dy 3
    // and bottom alignment gives 6.
    int dy = 2;
    if (vertAlignment == vaCenterVert)
        dy = std::max(1, (rect.height() - lineHeight) / 2);
    else if (vertAlignment == vaBottomVert)
        dy = std::max(2, rect.height() - lineHeight);
    WriteText(painter, rect, 2, dy, text, alignment, wordWrap, rightToLeft);
}

void DrawCellText(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment,
                  TVertAlignment vertAlignment, bool rightToLeft) {
    // Word wrap is turned on only for centred text.
    DrawCellTextEx(painter, rect, text, alignment, vertAlignment, alignment == taCenter, rightToLeft);
}

void DrawCellBitmap(QPainter &painter, const QRect &rect, const QPixmap &graphic) {
    // Each coordinate is the midpoint between the rect's start and its end minus the graphic's
    // size. For example, left 10 and width 40 with a 16-pixel graphic gives x = (10 + 10 + 40 -
    // 16) / 2 = 22.
    painter.drawPixmap((rect.left() + rect.left() + rect.width() - graphic.width()) / 2,
                       (rect.top() + rect.top() + rect.height() - graphic.height()) / 2, graphic);
}

void GradientFillRect(QPainter &painter, const QRect &rect, TColor startColor, TColor endColor,
                      TFillDirection direction, uint8_t colors) {
    if (rect.isEmpty())
        return;
    // A colors value below 2 means a solid fill with the start colour.
    if (colors < 2) {
        painter.fillRect(rect, ColorToQColor(startColor));
        return;
    }
    QColor from = ColorToQColor(startColor);
    QColor to = ColorToQColor(endColor);
    // Reversed directions swap the colours but still fill from the top or left, which puts the
    // start colour at the bottom or right.
    if (direction == fdBottomToTop || direction == fdRightToLeft)
        std::swap(from, to);
    const bool vertical = direction == fdTopToBottom || direction == fdBottomToTop;
    const int size = vertical ? rect.height() : rect.width();
    // The band count is at most colors and at most the fill length, but at least 2. Each band is
    // size/n pixels, so a height of 100 with colors 16 gives 16 bands of 6 pixels plus 4 leftover
    // pixels in the end colour. Below 2 pixels the step is 0 and the whole rect gets the end
    // colour.
    const int n = std::max(2, std::min<int>(colors, size));
    const int step = size / n;
    if (step > 0) {
        for (int k = 0; k < n; ++k) {
            // Band k gets k/(n-1) of the difference, so the first band is exactly the start colour
            // and the last is exactly the end colour.
            const QColor band(std::clamp(from.red() + MulDiv(k, to.red() - from.red(), n - 1), 0, 255),
                              std::clamp(from.green() + MulDiv(k, to.green() - from.green(), n - 1), 0, 255),
                              std::clamp(from.blue() + MulDiv(k, to.blue() - from.blue(), n - 1), 0, 255));
            painter.fillRect(vertical ? QRect(rect.left(), rect.top() + k * step, rect.width(), step)
                                      : QRect(rect.left() + k * step, rect.top(), step, rect.height()),
                             band);
        }
    }
    const int rest = size - n * step;
    if (rest > 0)
        painter.fillRect(vertical ? QRect(rect.left(), rect.top() + n * step, rect.width(), rest)
                                  : QRect(rect.left() + n * step, rect.top(), rest, rect.height()),
                         to);
}

void CopyParentImage(QWidget *control, QPainter &painter) {
    if (!control || !control->parentWidget())
        return;
    QWidget *parent = control->parentWidget();
    const QRect area = control->geometry();
    // The parent's own background, then the siblings below the control that overlap it; never the control.
    parent->render(&painter, -area.topLeft(), QRegion(area), QWidget::DrawWindowBackground);
    // Children are visited in list order until the control itself is reached, so only siblings
    // ahead of it in the list are painted.
    for (QObject *child : parent->children()) {
        if (child == control)
            break;
        auto *sibling = qobject_cast<QWidget *>(child);
        if (!sibling || !sibling->isVisible() || !sibling->geometry().intersects(area))
            continue;
        // Each sibling is offset by its distance from the control's top-left, so its image lines
        // up with the control's own coordinates.
        sibling->render(&painter, sibling->pos() - area.topLeft(), QRegion(),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}

bool IsForegroundTask() {
    return QApplication::activeWindow() != nullptr;
}

void CenterControl(QWidget *control) {
    // A child is centred in its parent's client area and a top-level widget on its screen.
    // Negative results are clamped to 0, so an oversized control sits at the top-left.
    QRect container;
    if (control->parentWidget())
        container = control->parentWidget()->rect();
    else if (QScreen *screen = control->screen())
        container = screen->geometry();
    else
        return;
    control->move(std::max(0, (container.width() - control->width()) / 2),
                  std::max(0, (container.height() - control->height()) / 2));
}

void CenterWindow(QWidget *window) {
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    window->move(std::max(0, (area.width() - window->width()) / 2), std::max(0, (area.height() - window->height()) / 2));
}

void SwitchToWindow(QWidget *window, bool restore) {
    // Null or disabled windows are left alone.
    if (!window || !window->isEnabled())
        return;
    window->raise();
    window->activateWindow();
    if (restore && window->isVisible()) {
        // Only a minimised window that is not maximised is restored to normal size before it takes
        // focus.
        if (window->isMinimized() && !window->isMaximized())
            window->showNormal();
        window->setFocus();
    }
}

void ActivateWindow(QWidget *window) {
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

QString WindowClassName(const QWidget *window) {
    // The class name comes from Qt's meta-object system, cut to 255 characters; a null window
    // gives an empty string.
    return window ? QString::fromLatin1(window->metaObject()->className()).left(255) : QString();
}

QRect ScreenWorkArea() {
    // Available geometry leaves out areas reserved by the desktop; with no primary screen the
    // result is an empty rect.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {};
}

void Delay(uint32_t ms) {
    const uint32_t start = GetTickCount();
    // Messages are pumped about once a millisecond, so the UI keeps responding during the wait.
    while (TicksSince(start) < ms) {
        PumpMessages();
        Sleep(1);
    }
}

void NotImplemented() {
    MessageRequest request;
    request.text = QStringLiteral("Function not yet implemented");
    request.icon = MsgIcon::Information;
    ShowMessage(request);
    // The message is shown before EAbort is thrown, so the user sees it before the caller unwinds.
    throw EAbort();
}

void Beep() {
    QApplication::beep();
}

void StartWait() {
    if (waitCount == 0 && HasWindowSystem())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++waitCount;
}

void StopWait() {
    // An unmatched StopWait is ignored instead of driving the count below 0.
    if (waitCount <= 0)
        return;
    if (--waitCount == 0 && HasWindowSystem())
        QGuiApplication::restoreOverrideCursor();
}

int WaitDepth() {
    return waitCount;
}

int DialogUnitsToPixelsX(int units) {
    // A horizontal dialog unit is a quarter of the average character width, and a vertical one is
    // an eighth of the line height. With base units 7x16, 100 units give 175 by 200 pixels, with
    // integer division truncating.
    return units * BaseUnits().width() / 4;
}

int DialogUnitsToPixelsY(int units) {
    return units * BaseUnits().height() / 8;
}

int PixelsToDialogUnitsX(int pixels) {
    // The inverse conversions also truncate, so a round trip can lose up to one unit.
    return pixels * 4 / BaseUnits().width();
}

int PixelsToDialogUnitsY(int pixels) {
    return pixels * 8 / BaseUnits().height();
}

void RaiseWin32Error(int errorCode) {
    // A code of 0 means success and throws nothing. Otherwise the C library's text for the code is
    // added to the message.
    if (errorCode == 0)
        return;
    throw EOSError(QStringLiteral("Win32 Error.  Code: %1.\n%2").arg(errorCode).arg(QString::fromLocal8Bit(std::strerror(errorCode))));
}

bool CheckWin32(bool ok) {
    // errno is read only on failure, so it must still hold the code from the call that failed.
    if (!ok)
        RaiseWin32Error(errno);
    return ok;
}

bool PointInRect(const QPoint &point, const QRect &rect) {
    // The right and bottom edges are inclusive at left+width and top+height, one pixel further
    // than QRect::contains allows.
    return point.x() >= rect.left() && point.x() <= rect.left() + rect.width() && point.y() >= rect.top() &&
           point.y() <= rect.top() + rect.height();
}

bool PointInPolyRgn(const QPoint &point, const QPolygon &points) {
    // With winding fill, points inside self-overlapping parts of the polygon count as inside.
    return points.containsPoint(point, Qt::WindingFill);
}

QString GetEnvVar(const QString &name) {
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

void SplitCommandLine(const QString &line, QString &program, QString &parameters) {
    program.clear();
    parameters.clear();
    // Anything after an embedded NUL character is ignored.
    const QString text = line.left(line.indexOf(QChar(0)) < 0 ? line.size() : line.indexOf(QChar(0)));
    const qsizetype n = text.size();
    const QChar quote = QLatin1Char('"');
    qsizetype i = 0;
    const auto next = [&](QString &token) {
        // Between tokens, whitespace (any character up to space) and empty quote pairs are
        // skipped.
        while (i < n) {
            if (text[i].unicode() <= ' ')
                ++i;
            else if (text[i] == quote && i + 1 < n && text[i + 1] == quote)
                i += 2;
            else
                break;
        }
        if (i >= n)
            return false;
        token.clear();
        // A token runs until whitespace outside quotes. Quotes are removed, and a quoted run may
        // hold spaces or reach the end if it is never closed. For example, "C:\My App\a.exe" -x
        // gives the program C:\My App\a.exe and the parameters -x.
        while (i < n && text[i].unicode() > ' ') {
            if (text[i] == quote) {
                ++i;
                while (i < n && text[i] != quote)
                    token += text[i++];
                if (i < n)
                    ++i;
            } else {
                token += text[i++];
            }
        }
        return true;
    };
    QString token;
    if (!next(token))
        return;
    program = token;
    QStringList rest;
    while (next(token))
        rest << (token.contains(QLatin1Char(' ')) ? quote + token + quote : token);
    parameters = rest.join(QLatin1Char(' '));
}

QString AnsiUpperFirstChar(const QString &text) {
    // The whole string is lowered before the first character is raised, so hELLO becomes Hello.
    QString result = text.toLower();
    if (!result.isEmpty())
        result[0] = result[0].toUpper();
    return result;
}

QString DropT(const QString &text) {
    // A single character, even T, is returned unchanged.
    if (text.size() > 1 && (text[0] == QLatin1Char('T') || text[0] == QLatin1Char('t')))
        return text.mid(1);
    return text;
}

int MulDiv(int a, int b, int c) {
    // Division by zero returns a unchanged instead of failing.
    if (c == 0)
        return a;
    // The product is formed in 64 bits and rounded to the nearest value, with halves rounded away
    // from zero, so MulDiv(1, 255, 2) gives 128.
    return static_cast<int>(std::llround(static_cast<double>(int64_t{a} * b) / c));
}
