/*
 * Converts point size to and from the stored negative pixel height through MulDiv and
 * PixelsPerInch.
 */
#include "platform/font.h"

#include "platform/delphi_math.h"

namespace platform {

int TFont::Size() const
{
    return -MulDiv(height_, 72, PixelsPerInch);
}

void TFont::SetSize(int points)
{
    height_ = -MulDiv(points, PixelsPerInch, 72);
}

}  // namespace platform
