/*
 * Shows pictures on a centred QLabel and draws shapes as a plain QFrame box. TImage keeps its own
 * copy of the bitmap and rebuilds the label's pixmap from it whenever the picture or the
 * transparency changes.
 */
#include "platform/ui/picture_controls.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "platform/ui/qt_bridge.h"

namespace ui {

TImage::TImage(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QLabel(ParentWidgetOf(parent));
    w->setAlignment(Qt::AlignCenter);
    SetWidget(w);
    SetClickOnMouseRelease(true);
}

void TImage::SetPicture(const platform::TBitmap& bitmap)
{
    picture_ = bitmap;
    Refresh();
}

// With scaled contents the pixmap is stretched to the label's size; without them it stays centred
// at its own size.
void TImage::SetStretch(bool stretch) { static_cast<QLabel*>(Widget())->setScaledContents(stretch); }

void TImage::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    Refresh();
}

void TImage::Refresh()
{
    auto* w = static_cast<QLabel*>(Widget());
    if (picture_.Empty()) {
        w->setPixmap(QPixmap());
        return;
    }
    const int width = picture_.Width(), height = picture_.Height();
    QImage img(width, height, QImage::Format_ARGB32);
    // The key colour is read even when transparency is off, and then it changes nothing.
    const platform::TColor key = picture_.GetPixel(0, height - 1);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const platform::TColor c = picture_.GetPixel(x, y);
            // Each pixel matching the key becomes fully transparent and every other pixel fully
            // opaque; the alpha is set here for every pixel.
            const int alpha = transparent_ && c == key ? 0 : 255;
            out[x] = qRgba(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c), alpha);
        }
    }
    w->setPixmap(QPixmap::fromImage(img));
}

TShape::TShape(TComponent* owner, TWinControl* parent) : TControl(owner, parent)
{
    auto* w = new QFrame(ParentWidgetOf(parent));
    w->setFrameStyle(QFrame::Box | QFrame::Plain);
    w->setLineWidth(1);
    SetWidget(w);
}

void TShape::SetPenColor(platform::TColor color)
{
    QPalette p = Widget()->palette();
    // A plain box frame draws its line in the WindowText colour, so the pen colour is set through
    // the palette.
    p.setColor(QPalette::WindowText, ToQColor(color));
    Widget()->setPalette(p);
}

}  // namespace ui
