#pragma once
// The desktop's clipboard through Qt, for the picture classes: bitmap data goes over as an
// image (other programs take it in their own formats, and images they put there come back
// as bitmap data); a registered format goes over under a MIME type of its name.
#include <QMimeData>
#include <QString>
#include <memory>

#include "platform/clipboard.h"

namespace ui {

class TQtClipboard : public platform::TClipboard {
public:
    TQtClipboard();
    ~TQtClipboard() override;

    bool HasFormat(uint16_t format) override;
    std::optional<std::vector<uint8_t>> GetData(uint16_t format) override;
    void Open() override;
    bool SetData(uint16_t format, std::vector<uint8_t> data) override;
    void Close() override;

    // "GIF Image" is image/gif; other names go under Qt's MIME type for named formats.
    static QString MimeTypeOf(uint16_t format);

private:
    std::unique_ptr<QMimeData> pending_;
};

}  // namespace ui
