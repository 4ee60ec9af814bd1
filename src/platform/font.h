#pragma once
// A font description as the window toolkit's font object holds it. Size and Height are
// two views of one value: Height = -MulDiv(Size, PixelsPerInch, 72).
#include <cstdint>
#include <string>

#include "platform/color.h"

namespace platform {

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum class TFontPitch : uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

class TFont {
public:
    std::string Name = "宋体";
    TColor Color = clBlack;
    uint8_t Charset = 134;  // GB2312
    TFontPitch Pitch = TFontPitch::fpDefault;
    uint8_t Style = 0;      // TFontStyle bits
    int PixelsPerInch = 96;

    int Size() const;
    void SetSize(int points);
    int Height() const { return height_; }
    void SetHeight(int height) { height_ = height; }

    friend bool operator==(const TFont&, const TFont&) = default;

private:
    int height_ = -12;  // 9 points at 96 pixels per inch
};

}  // namespace platform
