#pragma once
// The desktop's clipboard as the picture classes see it: formats by number, data as bytes.
// Numbers below 0xC000 are the predefined formats; a name registered here gets a number from
// 0xC000 up, the same number for the same name. The window layer installs the clipboard of
// the desktop; until it does, one held in the process serves.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TGraphic;

// A bitmap; on this clipboard its data is a BMP file.
constexpr uint16_t CF_BITMAP = 2;

uint16_t RegisterClipboardFormat(const std::string& name);
// The name a format was registered under; "" for predefined and unknown formats.
std::string ClipboardFormatName(uint16_t format);

class TClipboard {
public:
    virtual ~TClipboard() = default;
    virtual bool HasFormat(uint16_t format) = 0;
    // The data of the format, or none. It comes from other programs: readers bound it.
    virtual std::optional<std::vector<uint8_t>> GetData(uint16_t format) = 0;
    // A write: Open empties the content being made, SetData adds one format to it (false
    // when the clipboard refuses it), Close hands the whole content to the clipboard.
    virtual void Open() = 0;
    virtual bool SetData(uint16_t format, std::vector<uint8_t> data) = 0;
    virtual void Close() = 0;
};

// A clipboard of this process alone.
class TMemoryClipboard : public TClipboard {
public:
    bool HasFormat(uint16_t format) override { return content_.count(format) != 0; }
    std::optional<std::vector<uint8_t>> GetData(uint16_t format) override;
    void Open() override;
    bool SetData(uint16_t format, std::vector<uint8_t> data) override;
    void Close() override;

private:
    std::map<uint16_t, std::vector<uint8_t>> content_, pending_;
    bool open_ = false;
};

// The clipboard in use; never null.
TClipboard& Clipboard();
// Installs a clipboard (not owned); nullptr restores the process's own.
void SetClipboard(TClipboard* clipboard);

// Puts the picture on the clipboard: the format and data its SaveToClipboardFormat gives,
// with whatever further formats it adds itself.
void CopyToClipboard(TGraphic& graphic);

}  // namespace platform
