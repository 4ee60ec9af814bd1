/*
 * Declares the encoder's exception types and message constants. GIFException derives from the
 * platform's invalid-graphic exception, so handlers of that type also catch these errors.
 * RaiseGifError is the single thrower, and the message constants are the texts passed to it or to
 * warnings.
 */
#pragma once
// The GIF encoder's exception and its fixed English messages. Every failure of the
// encoder is a GIFException carrying one of these texts; callers show them unchanged.
#include <string>

#include "platform/exceptions.h"

namespace gif {

// Takes all its base's constructors unchanged and adds no state.
class GIFException : public platform::EInvalidGraphic {
public:
    using platform::EInvalidGraphic::EInvalidGraphic;
};

// Index outside a GIF item list (the platform list's index error).
class EListError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// Never returns, so code after a failed check, such as Finish's writes, does not run.
[[noreturn]] void RaiseGifError(const std::string& message);

namespace msg {
inline constexpr const char* PrematureEnd = "Premature end of data";
inline constexpr const char* UnsupportedPixelFormat = "Unsupported PixelFormat";
// Raised by the frame's bound check for a value, or left + width or top + height, outside
// 0..65535.
inline constexpr const char* InvalidImageDimensions = "Invalid image dimensions";
inline constexpr const char* DibAllocationFailed = "Failed to allocate memory for GIF DIB";
inline constexpr const char* ScanLineOutOfRange = "Scan line index out of range";
inline constexpr const char* ColorTableOverflow = "Color table overflow";
inline constexpr const char* InvalidColorIndex = "Invalid color index";
inline constexpr const char* ColorTableEmpty = "Color table is empty";
// Also raised by the animation writer's Finish when no frame was appended or no version is known.
inline constexpr const char* UnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* InvalidSignature = "Invalid GIF signature";
inline constexpr const char* ColorNotInTable = "Color not in color table";
inline constexpr const char* InvalidStreamOperation = "Invalid stream operation";
// Raised by RowPointer for a row and by PixelIndexAt for a column outside the frame.
inline constexpr const char* InvalidPixelCoordinates = "Invalid pixel coordinates";
// Raised by NeedPixels when allocation still leaves no store, i.e. a frame with zero area.
inline constexpr const char* ImageEmpty = "Image is empty";
// This and the next two are reported by ApplyBounds as warnings at level 1, not thrown. The screen
// grows anyway.
inline constexpr const char* WidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* HeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* ExceedsScreen = "Image exceeds Logical Screen size";
// Raised when the first byte read by an extension's LoadFromStream is not 0x21.
inline constexpr const char* InvalidIntroducer = "Invalid extension introducer";
// Raised when the label read does not match the extension class's own label.
inline constexpr const char* LabelMismatch = "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* UnsupportedAppBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* InvalidGifData = "Invalid GIF data";
inline constexpr const char* UnknownExtension = "Unknown extension type";
inline constexpr const char* InvalidTrailer = "Invalid Image trailer";
inline constexpr const char* UnknownBlockType = "Unknown GIF block type";
inline constexpr const char* ObjectTypeNotSupported = "Object type not supported for operation";
inline constexpr const char* NoColorTable = "No global or local color table defined";
// AllocPixels throws this text as a platform::EOutOfResources, not as a GIFException.
inline constexpr const char* OutOfMemory = "Out of memory";
inline constexpr const char* CircularTableEntry = "Circular decoder table entry";
inline constexpr const char* DecoderUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* UnsupportedPaletteKind = "Unsupported reduction palette";
inline constexpr const char* UnsupportedDitherKind = "Unsupported dither kind";
inline constexpr const char* ReductionPaletteEmpty = "Reduction palette has no colors";
inline constexpr const char* InvalidPaletteBits = "Palette bits must be from 1 to 8";
inline constexpr const char* NoAnimation = "No GIF animation under construction";
inline constexpr const char* InvalidReductionMethod = "Invalid reduction method";
inline constexpr const char* UnsupportedClipboardFormat = "Unsupported clipboard format";
inline constexpr const char* FailedToStoreOnClipboard = "Failed to store GIF on clipboard";
}  // namespace msg

}  // namespace gif
