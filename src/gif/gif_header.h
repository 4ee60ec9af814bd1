#pragma once
// The item that starts a GIF file: signature and version, the logical screen
// descriptor and the global colour table.
#include <cstdint>
#include <memory>

#include "gif/color_map.h"
#include "gif/gif_item.h"

namespace gif {

struct TGifScreenDescriptor {
    uint16_t LogicalWidth = 0;
    uint16_t LogicalHeight = 0;
    // Bit 7 global table follows; bits 6-4 colour resolution; bit 3 sorted;
    // bits 2-0 table size as 2^(value+1).
    uint8_t ScreenFlags = 0;
    uint8_t BackgroundIndex = 0;
    uint8_t PixelAspect = 0;
};

class TGIFHeader : public TGIFItem {
public:
    explicit TGIFHeader(TGifPicture* image);

    TGifScreenDescriptor ScreenDescriptor;
    TGIFGlobalColorMap& GlobalColors() { return *globalColors_; }
    const TGIFGlobalColorMap& GlobalColors() const { return *globalColors_; }

    // Empties the global map and zeroes the screen descriptor.
    void ResetHeader();
    // Copies the global map and every screen descriptor field.
    void Assign(const TGIFHeader& source);
    // Resets and takes the map as the global one.
    void Assign(const TGIFColorMap& source);

    platform::TColor BackgroundRgb() const;
    int GlobalBitsPerPixel() const;      // 0 without a global table
    int GlobalColorResolution() const;   // -1 without a global table

    // Computes ScreenFlags from the global map and the largest table of the picture.
    void PrepareScreenDescriptor();
    // The same for a picture whose largest colour resolution and bits per pixel are given.
    void PrepareScreenDescriptor(int resolution, int bits);
    // "Unsupported GIF version" (nothing written) when the picture has no frame.
    void SaveToStream(platform::TStream& stream) override;
    // Signature of the version, the screen descriptor as it stands and the global table.
    void WriteHeader(platform::TStream& stream, TGifSpecVersion version);
    // Accepts the signature in any case, also 4 bytes into the stream.
    void LoadFromStream(platform::TStream& stream) override;

private:
    std::unique_ptr<TGIFGlobalColorMap> globalColors_;
};

}  // namespace gif
