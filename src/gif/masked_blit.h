#pragma once
// Drawing bitmaps onto bitmaps that serve as canvases: a nearest-neighbour stretch, and
// the same through a one-bit mask whose set bits keep the destination (the transparent
// pixels of a frame).
#include "platform/bitmap.h"

namespace gif {

// Stretches source's sourceRect over dest's destRect; clipped to both bitmaps. Source
// pixel x maps from destination column dx as sourceRect.Left + dx * sourceWidth / destWidth,
// as the platform bitmap's own CopyRect does.
void StretchDraw(platform::TBitmap& dest, const platform::TRect& destRect, const platform::TBitmap& source,
                 const platform::TRect& sourceRect);

// As StretchDraw, but a destination pixel whose source pixel has its mask bit set keeps
// its colour. The mask is a one-bit bitmap of the source's size.
void MaskedStretchBlt(platform::TBitmap& dest, const platform::TRect& destRect, const platform::TBitmap& source,
                      const platform::TRect& sourceRect, const platform::TBitmap& mask);

}  // namespace gif
