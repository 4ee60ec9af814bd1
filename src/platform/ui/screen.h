#pragma once
// What forms and the program ask about the screen: its usable area (without panels), the
// width a maximised window takes, its pixels per inch and the mouse position.
#include "platform/bitmap.h"

namespace ui {

platform::TRect WorkAreaRect();
int MaximizedWindowWidth();
int ScreenPixelsPerInch();
void CursorPos(int& x, int& y);

}  // namespace ui
