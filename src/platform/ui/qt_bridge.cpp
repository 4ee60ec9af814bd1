/*
 * Converts colours and fonts between the layer's types and Qt's: colours by their red, green and
 * blue parts, fonts by name, size and style flags.
 */
#include "platform/ui/qt_bridge.h"

namespace ui {

QColor ToQColor(platform::TColor color)
{
    if (color & 0xFF000000u)
        return QColor(0, 0, 0);
    return QColor(static_cast<int>(platform::GetRValue(color)), static_cast<int>(platform::GetGValue(color)),
                  static_cast<int>(platform::GetBValue(color)));
}

platform::TColor FromQColor(const QColor& color)
{
    // Qt's alpha is dropped.
    return platform::RGB(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                         static_cast<uint8_t>(color.blue()));
}

QFont ToQFont(const platform::TFont& font)
{
    QFont q(QStr(font.Name));
    // A height of zero keeps Qt's default size; a cell height of 20 becomes 20*4/5 = 16 pixels,
    // and 1 gives 0, which is raised to 1.
    const int h = font.Height();
    // A negative height is the character height in pixels, a positive one the cell height.
    if (h < 0)
        q.setPixelSize(-h);
    else if (h > 0)
        q.setPixelSize(h * 4 / 5 > 0 ? h * 4 / 5 : 1);
    q.setBold(font.Style & platform::fsBold);
    q.setItalic(font.Style & platform::fsItalic);
    q.setUnderline(font.Style & platform::fsUnderline);
    q.setStrikeOut(font.Style & platform::fsStrikeOut);
    if (font.Pitch == platform::TFontPitch::fpFixed)
        q.setFixedPitch(true);
    return q;
}

void AssignFromQFont(platform::TFont& font, const QFont& qfont)
{
    font.Name = StdStr(qfont.family());
    // Points are used when Qt knows them; a font set only in pixels is stored as a negative
    // height, the character height.
    if (qfont.pointSize() > 0)
        font.SetSize(qfont.pointSize());
    else if (qfont.pixelSize() > 0)
        font.SetHeight(-qfont.pixelSize());
    // The style is rebuilt from the four flags alone, so any other bits the font had are cleared.
    uint8_t style = 0;
    if (qfont.bold())
        style |= platform::fsBold;
    if (qfont.italic())
        style |= platform::fsItalic;
    if (qfont.underline())
        style |= platform::fsUnderline;
    if (qfont.strikeOut())
        style |= platform::fsStrikeOut;
    font.Style = style;
}

}  // namespace ui
