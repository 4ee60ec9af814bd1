// Fuzzes the player's bitmap tags on their own: the first byte picks the tag (DefineBits
// with JPEG tables, DefineBitsJPEG 2-4, DefineBitsLossless 1-2), the next two the length of
// the JPEG tables taken from the front of the rest; what remains is the tag after its id.
// Whatever decodes must hold exactly its width x height pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "flash/movie/bitmap_decoder.h"
#include "flash/movie/movie_format_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static constexpr uint16_t kTags[] = {6, 21, 35, 90, 20, 36};
    const uint16_t tag = kTags[data[0] % 6];
    size_t tables = static_cast<size_t>(data[1] | data[2] << 8);
    std::span<const uint8_t> rest(data + 3, size - 3);
    if (tables > rest.size()) tables = rest.size();
    try {
        flash::DecodedBitmap b = flash::DecodeBitmap(tag, rest.subspan(tables), rest.first(tables), 1 << 20);
        if (b.width < 0 || b.height < 0 || b.pixels.size() != static_cast<size_t>(b.width) * b.height) std::abort();
    } catch (const flash::EMovieFormat&) {
    }
    return 0;
}
