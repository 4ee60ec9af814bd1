#pragma once
// The PNG errors: one class per kind of failure, each carrying its fixed English
// message. They derive from the platform's invalid-graphic error so callers that
// report picture failures catch them without knowing the format.
#include <string>

#include "platform/exceptions.h"

namespace png {

// The messages, kept byte for byte as the program has always shown them.
namespace messages {
inline constexpr const char* kOutOfResources =
    "Some operation could not be performed because the system is out of resources. Close some windows and try again.";
inline constexpr const char* kExistentCriticalChunk =
    "The program tried to add a existent critical chunk to the current image which is not allowed.";
inline constexpr const char* kInvalidImageForNewChunk =
    "It's not allowed to add a new chunk because the current image is invalid.";
inline constexpr const char* kIncompatibleChunks = "The chunks must be compatible to be assigned.";
inline constexpr const char* kNoSuchPaletteEntry = "There is no such palette entry.";
inline constexpr const char* kCannotResize =
    "The \"Portable Network Graphics\" image can not be resize by changing width and height properties. "
    "Try assigning the image from a bitmap.";
// Not one of the historical texts: an IHDR of width or height 0 is invalid, so such a
// picture is refused instead of being written.
inline constexpr const char* kZeroSize =
    "The \"Portable Network Graphics\" image can not be saved because its width or height is 0.";
inline constexpr const char* kCannotChangeTransparent =
    "Setting bit transparency color is not allowed for png images containing alpha value for each pixel "
    "(COLOR_RGBALPHA and COLOR_GRAYSCALEALPHA)";
inline constexpr const char* kHeaderNotPresent =
    "This operation is not valid because the current image contains no valid header.";
inline constexpr const char* kInvalidCrc =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
inline constexpr const char* kInvalidIhdr =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) "
    "might be corrupted";
inline constexpr const char* kSizeExceeds =
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    "maximum size, which is 65535 pixels length.";
inline constexpr const char* kUnknownCompression =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    "decoded.";
inline constexpr const char* kUnknownInterlace =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
inline constexpr const char* kInvalidPalette = "The \"Portable Network Graphics\" image contains an invalid palette.";
inline constexpr const char* kMissingMultipleIdat =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
inline constexpr const char* kZlibError =
    "Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
inline constexpr const char* kInvalidFileHeader =
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
    "header. This file may be corruped, try obtaining it again.";
inline constexpr const char* kUnexpectedEnd =
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
inline constexpr const char* kIhdrNotFirst =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the "
    "first)";
inline constexpr const char* kUnknownCriticalChunk =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
inline constexpr const char* kNoImageData = "This \"Portable Network Graphics\" image contains no data.";
}  // namespace messages

#define QZ_PNG_ERROR(Name, Text)                                   \
    class Name : public platform::EInvalidGraphic {                \
    public:                                                        \
        Name() : platform::EInvalidGraphic(messages::Text) {}      \
    }

QZ_PNG_ERROR(EPNGOutMemory, kOutOfResources);
QZ_PNG_ERROR(EPNGCannotChangeTransparent, kCannotChangeTransparent);
QZ_PNG_ERROR(EPNGHeaderNotPresent, kHeaderNotPresent);
QZ_PNG_ERROR(EPngInvalidCRC, kInvalidCrc);
QZ_PNG_ERROR(EPngInvalidIHDR, kInvalidIhdr);
QZ_PNG_ERROR(EPNGSizeExceeds, kSizeExceeds);
QZ_PNG_ERROR(EPNGUnknownCompression, kUnknownCompression);
QZ_PNG_ERROR(EPNGUnknownInterlace, kUnknownInterlace);
QZ_PNG_ERROR(EPNGInvalidPalette, kInvalidPalette);
QZ_PNG_ERROR(EPNGMissingMultipleIDAT, kMissingMultipleIdat);
QZ_PNG_ERROR(EPNGInvalidFileHeader, kInvalidFileHeader);
QZ_PNG_ERROR(EPngUnexpectedEnd, kUnexpectedEnd);
QZ_PNG_ERROR(EPNGIHDRNotFirst, kIhdrNotFirst);
QZ_PNG_ERROR(EPNGUnknownCriticalChunk, kUnknownCriticalChunk);
QZ_PNG_ERROR(EPNGNoImageData, kNoImageData);

#undef QZ_PNG_ERROR

// The general error: several fixed messages share this class.
class EPngError : public platform::EInvalidGraphic {
public:
    explicit EPngError(const char* message) : platform::EInvalidGraphic(message) {}
};

// zlib failures; the description is the text ZlibErrorText gives for zlib's result.
class EPNGZLIBError : public platform::EInvalidGraphic {
public:
    explicit EPNGZLIBError(const std::string& description)
        : platform::EInvalidGraphic(std::string(messages::kZlibError) + description) {}
};

// zlib's result code as the messages name it: "data error (-3)", "stream end (1)", ...
std::string ZlibErrorText(int code);

// Every PNG failure goes through here so the class and its message travel together.
template <class E, class... Args>
[[noreturn]] void RaisePngError(Args&&... args)
{
    throw E(std::forward<Args>(args)...);
}

// A failed zlib call: memory errors are the out-of-resources error, the rest zlib errors.
[[noreturn]] void RaiseZlibFailure(int code);

}  // namespace png
