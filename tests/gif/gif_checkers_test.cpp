// Files the encoder writes, checked by the command-line tools of other GIF implementations.
#include <gtest/gtest.h>

#include "gif/application_extension.h"
#include "gif/gif_picture.h"
#include "gif/graphic_control_extension.h"
#include "gif_test_support.h"
#include "support/test_files.h"

using namespace giftest;

namespace {

// One file to write and check; the width, height and colour count apply to every frame.
struct Sample {
    const char* name;
    int frames;
    int w, h, colors;
    bool animated;    // looping extension and control extensions
    bool interlaced;  // global table, interlaced frames
};

// Fills a picture for one sample. Interlaced samples put the colours in a global table and give
// their frames no local table; the others give each frame its own local table.
void Build(gif::TGifPicture& picture, const Sample& s)
{
    if (s.interlaced)
        for (int i = 0; i < s.colors; ++i)
            picture.GlobalColors().AppendColor(platform::RGB(static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)));
    for (int f = 0; f < s.frames; ++f) {
        auto frame = MakeFrame(picture, s.w, s.h, s.interlaced ? 0 : s.colors,
                               Noise(int64_t(s.w) * s.h, s.colors, static_cast<uint32_t>(f + 1)));
        // 0x40 is the interlace bit of the descriptor's packed field.
        if (s.interlaced)
            frame->SetPackedFields(0x40);
        gif::TGIFSubImage* raw = frame.get();
        picture.AppendFrame(std::move(frame));
        if (!s.animated)
            continue;
        // Only the first frame carries the looping extension, so the file holds exactly one.
        if (f == 0)
            raw->ExtensionItems().AppendItem(std::make_unique<gif::TGIFAppExtNSLoop>(raw));
        auto control = std::make_unique<gif::TGIFGraphicControlExtension>(raw);
        control->SetDelayHundredths(static_cast<uint16_t>(10 + f));
        // Only frame 1 is transparent and restores the background, which is what the "disposal
        // background" check below looks for.
        control->MarkTransparent(f == 1);
        control->ChooseTransparentIndex(3);
        control->SetDisposalMethod(f == 1 ? gif::gdRestoreBackground : 0);
        raw->ExtensionItems().AppendItem(std::move(control));
    }
}

TEST(GifCheckers, ToolsAcceptTheFiles)
{
    const Sample samples[] = {
        {"animation", 3, 40, 30, 256, true, false},
        {"two colours", 1, 17, 9, 2, false, false},
        {"interlaced global table", 2, 33, 9, 16, false, true},
    };
    const testsupport::TempDir folder;
    // All samples reuse one path, each overwriting the file left by the one before.
    const std::string path = folder / "sample.gif";
    const std::string quoted = testsupport::ShellQuote(path);
    for (const auto& s : samples) {
        SCOPED_TRACE(s.name);
        gif::TGifPicture picture;
        Build(picture, s);
        picture.SaveToFile(path);

        // The frame count and screen size are matched as text in gifsicle's report, with the
        // singular "image" for a single frame.
        const testsupport::CommandResult info = testsupport::RunCommand("gifsicle --info " + quoted);
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find(std::to_string(s.frames) + (s.frames == 1 ? " image" : " images")),
                  std::string::npos) << info.output;
        EXPECT_NE(info.output.find("logical screen " + std::to_string(s.w) + "x" + std::to_string(s.h)),
                  std::string::npos) << info.output;
        if (s.animated) {
            EXPECT_NE(info.output.find("loop forever"), std::string::npos) << info.output;
            EXPECT_NE(info.output.find("disposal background"), std::string::npos) << info.output;
        }
        if (s.interlaced) {
            EXPECT_NE(info.output.find("interlaced"), std::string::npos) << info.output;
        }

        // giftext only has to read the whole file without an error.
        const testsupport::CommandResult text = testsupport::RunCommand("giftext " + quoted);
        EXPECT_EQ(text.exitCode, 0) << text.output;

        // identify prints one format-and-size line per frame, so the expected text repeats the
        // line once for each frame.
        const testsupport::CommandResult identify = testsupport::RunCommand("identify -format '%m %wx%h\\n' " + quoted);
        EXPECT_EQ(identify.exitCode, 0) << identify.output;
        std::string expected;
        for (int f = 0; f < s.frames; ++f)
            expected += "GIF " + std::to_string(s.w) + "x" + std::to_string(s.h) + "\n";
        EXPECT_EQ(identify.output, expected);

        // ImageMagick decodes the pixels of the first frame to the colours they index.
        const testsupport::CommandResult rgb = testsupport::RunCommand("convert " + testsupport::ShellQuote(path + "[0]") + " -depth 8 rgb:-");
        ASSERT_EQ(rgb.exitCode, 0);
        const gif::TGIFSubImage& first = picture.Frames().FrameAt(0);
        std::string expectedRgb;
        for (int64_t i = 0; i < first.PixelCount(); ++i) {
            // ActiveColors gives the table the pixels index. In the interlaced sample, whose
            // frames have no local table, it has to give the global colours for these bytes to
            // match.
            const platform::TColor c = first.ActiveColors().ColorAt(first.PixelData()[i]);
            expectedRgb += {static_cast<char>(platform::GetRValue(c)), static_cast<char>(platform::GetGValue(c)),
                            static_cast<char>(platform::GetBValue(c))};
        }
        EXPECT_TRUE(rgb.output == expectedRgb);
    }
}

}  // namespace
