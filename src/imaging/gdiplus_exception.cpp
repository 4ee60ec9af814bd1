#include "imaging/gdiplus_exception.h"

namespace imaging {

std::string GdipStatusName(int32_t status)
{
    static const char* const names[] = {
        "Ok", "GenericError", "InvalidParameter", "OutOfMemory", "ObjectBusy", "InsufficientBuffer",
        "NotImplemented", "Win32Error", "WrongState", "Aborted", "FileNotFound", "ValueOverflow",
        "AccessDenied", "UnknownImageFormat", "FontFamilyNotFound", "FontStyleNotFound", "NotTrueTypeFont",
        "UnsupportedGdiplusVersion", "GdiplusNotInitialized", "PropertyNotFound", "PropertyNotSupported"};
    if (status >= 1 && status <= 20)
        return names[status];
    return "Status " + std::to_string(status);
}

EGdiplusException::EGdiplusException(int32_t status)
    : platform::Exception("Gdiplus Error: " + GdipStatusName(status)), Status(status)
{
}

void GdipCheck(int32_t status)
{
    if (status != Ok)
        throw EGdiplusException(status);
}

}  // namespace imaging
