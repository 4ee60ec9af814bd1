#pragma once
// The graphic control extension (label 0xF9): delay, disposal, user input and the
// transparent colour of the frame it precedes.
#include <cstdint>

#include "gif/gif_extension.h"

namespace gif {

// The six bytes after the label, in file order.
struct TGifControlBlock {
    uint8_t BlockSize = 4;
    // Bit 0 transparency, bit 1 user input, bits 2-4 disposal, bits 5-7 reserved.
    uint8_t Packed = 0;
    uint16_t Delay = 0;  // hundredths of a second
    uint8_t TransparentIndex = 0;
    uint8_t Terminator = 0;
};

enum TGifDisposal : uint8_t {
    gdUnspecified = 0,
    gdKeep = 1,
    gdRestoreBackground = 2,
    gdRestorePrevious = 3,
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    static constexpr uint8_t kLabel = 0xF9;
    static const TGIFExtensionClass& ClassInfo();

    // Becomes the frame's ControlExtension when the frame has none yet.
    explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
    // Clears the frame's transparency mark when this extension set it, and the frame's
    // reference when it points here.
    ~TGIFGraphicControlExtension() override;

    uint8_t ExtensionLabel() const override { return kLabel; }

    TGifControlBlock ControlBlock;

    bool HasTransparency() const { return ControlBlock.Packed & 0x01; }
    // Also marks the frame transparent or not.
    void MarkTransparent(bool value);
    uint8_t TransparentIndex() const { return ControlBlock.TransparentIndex; }
    // An index beyond the frame's active colour table (when it has entries) warns
    // "Invalid color index" and stores 0.
    void ChooseTransparentIndex(uint8_t index);
    uint16_t DelayHundredths() const { return ControlBlock.Delay; }
    void SetDelayHundredths(uint16_t value) { ControlBlock.Delay = value; }
    bool WantsUserInput() const { return ControlBlock.Packed & 0x02; }
    int DisposalMethod() const { return (ControlBlock.Packed >> 2) & 0x07; }
    // Keeps the low three bits of value.
    void SetDisposalMethod(int value);

    void SaveToStream(platform::TStream& stream) override;
    // A short block only warns "Premature end of data".
    void LoadFromStream(platform::TStream& stream) override;
};

}  // namespace gif
