#pragma once
// The GIF LZW compressor: Clear first, strings of up to 4095 codes, Clear again when
// the next free code would be 4095, code width growing from minimum code size + 1 to 12.
#include "gif/frame_encoder.h"
#include "gif/lzw_string_table.h"

namespace gif {

class TLZWEncoder final : public TGIFEncoder {
protected:
    // The whole compression loop; the End code that follows is the base class's.
    void EncodeAll() override;

private:
    THashTable table_;
};

}  // namespace gif
