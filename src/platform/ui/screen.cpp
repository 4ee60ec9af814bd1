/*
 * Answers screen questions from Qt's primary screen. With no screen it falls back to a 1024×768
 * work area and 96 pixels per inch. The work area comes back as left, top, right and bottom.
 */
#include "platform/ui/screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace ui {

platform::TRect WorkAreaRect()
{
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return {0, 0, 1024, 768};
    const QRect r = s->availableGeometry();
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

int MaximizedWindowWidth() { return WorkAreaRect().Width(); }

int ScreenPixelsPerInch()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // Logical DPI is rounded to the nearest integer, and a result of zero or less also falls back
    // to 96.
    const int dpi = s ? static_cast<int>(s->logicalDotsPerInch() + 0.5) : 96;
    return dpi > 0 ? dpi : 96;
}

void CursorPos(int& x, int& y)
{
    const QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
}

}  // namespace ui
