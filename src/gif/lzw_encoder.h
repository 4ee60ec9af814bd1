#pragma once
// The GIF LZW compressor: Clear first, strings of up to 4095 codes, Clear again when
// the next free code would be 4095, code width growing from minimum code size + 1 to 12.
#include "gif/frame_encoder.h"
#include "gif/lzw_string_table.h"

namespace gif {

class TLZWEncoder final : public TGIFEncoder {
protected:
    void EmitCode(int code) override { EmitLzwCode(code); }
    void EmitClear() override { EmitLzwClear(); }
    void EncodeAll() override;

private:
    // Non-virtual forms for the compression loop.
    void EmitLzwCode(int code)
    {
        if (code == endSymbol_) {
            TGIFEncoder::EmitCode(code);
            return;
        }
        PackCode(static_cast<uint32_t>(code));
        if (clearPending_) {
            codeWidth_ = initialCodeWidth_;
            widthLimit_ = CodeLimit(codeWidth_);
            clearPending_ = false;
        } else if (nextCode_ > widthLimit_) {
            ++codeWidth_;
            widthLimit_ = codeWidth_ == 12 ? 4096 : CodeLimit(codeWidth_);
        }
    }
    void EmitLzwClear();

    int nextCode_ = 0;
    THashTable table_;
};

}  // namespace gif
