#pragma once
// The picture layer's failures carry the status names the program has always shown
// ("Gdiplus Error: FileNotFound"), whichever decoder stands behind them here.
#include <cstdint>
#include <string>

#include "platform/exceptions.h"

namespace imaging {

enum TGpStatus : int32_t {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// The name of a status; values outside 1 to 20 read "Status" and the number.
std::string GdipStatusName(int32_t status);

class EGdiplusException : public platform::Exception {
public:
    explicit EGdiplusException(int32_t status);
    int32_t Status;
};

// Raises EGdiplusException for any status but Ok.
void GdipCheck(int32_t status);

}  // namespace imaging
