/*
 * Keeps a process-wide list of registered format names and a pointer to an installed clipboard,
 * and implements a clipboard held in memory. A write to TMemoryClipboard collects formats in a
 * pending map between Open and Close, and only Close replaces the readable content.
 * CopyToClipboard runs this Open, SetData, Close sequence for one picture and closes the clipboard
 * even when saving throws.
 */
#include "platform/clipboard.h"

#include "platform/exceptions.h"
#include "platform/graphic.h"

namespace platform {

namespace {

constexpr uint16_t kFirstRegistered = 0xC000;

std::vector<std::string>& RegisteredNames()
{
    static std::vector<std::string> names;
    return names;
}

TClipboard*& Installed()
{
    static TClipboard* clipboard = nullptr;
    return clipboard;
}

}  // namespace

uint16_t RegisterClipboardFormat(const std::string& name)
{
    std::vector<std::string>& names = RegisteredNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<uint16_t>(kFirstRegistered + i);
    // Starting at 0xC000, 0x4000 names reach 0xFFFF, the largest number a uint16_t holds.
    if (names.size() >= 0x4000)
        throw EOutOfResources("Too many clipboard formats");
    names.push_back(name);
    return static_cast<uint16_t>(kFirstRegistered + names.size() - 1);
}

std::string ClipboardFormatName(uint16_t format)
{
    const std::vector<std::string>& names = RegisteredNames();
    if (format < kFirstRegistered || size_t(format - kFirstRegistered) >= names.size())
        return "";
    return names[format - kFirstRegistered];
}

std::optional<std::vector<uint8_t>> TMemoryClipboard::GetData(uint16_t format)
{
    const auto found = content_.find(format);
    if (found == content_.end())
        return std::nullopt;
    return found->second;
}

void TMemoryClipboard::Open()
{
    pending_.clear();
    open_ = true;
}

bool TMemoryClipboard::SetData(uint16_t format, std::vector<uint8_t> data)
{
    if (!open_)
        return false;
    pending_[format] = std::move(data);
    return true;
}

void TMemoryClipboard::Close()
{
    if (!open_)
        return;
    // The whole previous content is replaced, so formats not set in this write disappear.
    content_ = std::move(pending_);
    pending_.clear();
    open_ = false;
}

TClipboard& Clipboard()
{
    static TMemoryClipboard own;
    // Until a clipboard is installed, the one owned by this function serves.
    return Installed() ? *Installed() : own;
}

void SetClipboard(TClipboard* clipboard) { Installed() = clipboard; }

void CopyToClipboard(TGraphic& graphic)
{
    TClipboard& clipboard = Clipboard();
    clipboard.Open();
    try {
        uint16_t format = 0;
        std::vector<uint8_t> data;
        graphic.SaveToClipboardFormat(format, data);
        // A graphic that gives no format or no data is not an error; nothing is set in this write.
        if (format != 0 && !data.empty() && !clipboard.SetData(format, std::move(data)))
            throw EInvalidGraphic("The clipboard refused the picture");
    } catch (...) {
        clipboard.Close();
        throw;
    }
    clipboard.Close();
}

}  // namespace platform
