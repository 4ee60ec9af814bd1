#pragma once
// Loading one image of a picture file into a bitmap, with the messages the program shows.
#include <string>

#include "imaging/picture_decoder.h"
#include "platform/bitmap.h"

namespace imaging {

// Limits every picture read of the program goes through.
const TPictureLimits& PictureLimits();

// Number of images in the file. Raises "文件不存在!" + path when nothing is there and
// "文件不是合法的图像文件!" + the reason + CR LF + path when no image can be read.
int ImageCount(const std::string& path);

// Image index of the file into bitmap (24-bit, transparent parts white); returns its
// resolution in dots per inch (96 when the file states none). Index errors read
// "图片序号不能小于0" / "图片序号不能大于或等于" + count, each + CR LF + path; a failed decode
// "图像加载失败!" + path.
double LoadImageFramePack(const std::string& path, platform::TBitmap& bitmap, int index);

// The same through the picture-object route: unreadable files raise EGdiplusException
// (FileNotFound, UnknownImageFormat, OutOfMemory), index errors "文件中图片序号不能小于0" /
// "文件中图片序号不能大于或等于" + count, each + CR LF + path.
void LoadImageFrame(const std::string& path, platform::TBitmap& bitmap, float& resolution, int index);

// Image 0 of the file in the given pixel format; with withResolution its resolution is
// stored in the bitmap. Raises the messages of LoadImageFramePack.
void LoadPictureBitmap(const std::string& path, platform::TBitmap& bitmap, platform::TPixelFormat pixelFormat,
                       bool withResolution);

// Stores dpi as the bitmap's horizontal and vertical resolution, as a BMP file keeps it
// (whole pixels per metre).
void SetBitmapDpi(platform::TBitmap& bitmap, double dpi);

}  // namespace imaging
