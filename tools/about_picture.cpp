// about_picture OUT.cpp: draws the about box's title picture (215 x 60, white see-through)
// and writes it, encoded by our own GIF encoder, as the byte array the about box reads.
// Its output is kept in src/app/about_picture_data.cpp; run it again to remake that file.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "gif/gif_animation_builder.h"
#include "imaging/text_bitmap.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

namespace {

// Copies the text's inked pixels (anything but the white background) centred at row top.
void DrawCentred(platform::TBitmap& target, const platform::TBitmap& text, int top)
{
    const int left = (target.Width() - text.Width()) / 2;
    for (int y = 0; y < text.Height(); ++y)
        for (int x = 0; x < text.Width(); ++x) {
            const platform::TColor c = text.GetPixel(x, y);
            if (c != platform::clWhite && left + x >= 0 && left + x < target.Width() && top + y < target.Height())
                target.SetPixel(left + x, top + y, c);
        }
}

platform::TBitmap Text(const std::string& fontName, int height, platform::TColor color, const std::string& text)
{
    platform::TFont font;
    font.Name = fontName;
    font.SetHeight(height);
    font.Color = color;
    platform::TBitmap b;
    imaging::RenderTextBitmap(b, font, text, true, false);
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: about_picture OUT.cpp\n");
        return 2;
    }
    try {
        // White is the picture's see-through colour: the bottom-left pixel keys the frame.
        platform::TBitmap picture(215, 60);
        picture.Clear(platform::clWhite);
        DrawCentred(picture, Text("黑体", -30, platform::RGB(0x20, 0x40, 0xA0), "Zezadivuzere"), 2);
        DrawCentred(picture, Text("黑体", -16, platform::RGB(0xC0, 0x20, 0x20), "SWF → GIF 转换器"), 38);

        gif::TGifAnimationBuilder builder;
        builder.BeginGifAnimation(true);
        builder.AddGifFrame(picture, true, 0, 0, 0, false);
        std::unique_ptr<gif::TGifPicture> gif = builder.FinishGifAnimation();
        platform::TMemoryStream stream;
        gif->SaveToStream(stream);

        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << "// The about box's title picture: a 215 x 60 one-frame GIF, white see-through, made by\n"
               "// tools/about_picture.cpp with our own GIF encoder. Remake it with that tool.\n"
               "#include \"app/about_picture.h\"\n\n"
               "namespace app {\n\nnamespace {\n\n"
               "const uint8_t kAboutPicture[] = {";
        const uint8_t* bytes = stream.Memory();
        for (int64_t i = 0; i < stream.Size(); ++i) {
            if (i % 16 == 0)
                out << "\n   ";
            char hex[8];
            std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
            out << hex;
        }
        out << "\n};\n\n}  // namespace\n\n"
               "std::span<const uint8_t> AboutPictureBytes() { return kAboutPicture; }\n\n"
               "}  // namespace app\n";
        out.close();
        if (!out) {
            std::fprintf(stderr, "about_picture: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "about_picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
