// The about box: its stored picture read by independent decoders and by our reader, the
// picture drawn stretched with its see-through pixels, the form, and the button that shows
// it modally and frees it when it closes.
#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <functional>

#include "app/about_form.h"
#include "app/about_picture.h"
#include "gif/gif_picture.h"
#include "main_form_fixture.h"
#include "output_decoders.h"
#include "platform/streams.h"
#include "support/test_files.h"

using apptest::MainFormTest;

namespace {

// Magenta, the same colour as the '#FF00FF' background used when ImageMagick flattens the picture.
// See-through pixels therefore compare equal in both images.
constexpr platform::TColor kKey = 0xFF00FF;

std::string WriteStoredPicture(const testsupport::TempDir& dir)
{
    // Writes the picture's stored bytes to a real file so that external decoders can read it.
    const std::span<const uint8_t> bytes = app::AboutPictureBytes();
    const std::string path = dir / "about.gif";
    testsupport::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return path;
}

// Runs the real modal loop of every form shown, acting on it once the loop runs.
class ModalRunner : public ui::TScriptedDialogs {
public:
    // Set by each test case. It is called once, after the modal loop has started.
    std::function<void(ui::TForm&)> act;
    int lastResult = -1;
    int ShowModal(ui::TForm& form) override
    {
        modalForms.push_back(&form);
        // A zero timer queues act to run inside the loop that RunModalLoop starts. Called
        // directly, it would run before the form is modal.
        QTimer::singleShot(0, [this, &form] { act(form); });
        // Kept so the test can compare it with the result its way of closing should give.
        lastResult = form.RunModalLoop();
        return lastResult;
    }
};

}  // namespace

TEST_F(MainFormTest, TheStoredPictureIsAOneFrameGifWithSeeThroughPixels)
{
    const std::string path = WriteStoredPicture(dir);
    // The external decoders are checked only when installed: one image, a 215 x 60 screen and a
    // transparent frame.
    if (apptest::HaveDecoder("gifsicle")) {
        const auto r = testsupport::RunCommand("gifsicle --info " + testsupport::ShellQuote(path));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("1 image"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("logical screen 215x60"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("+ image #0 215x60 transparent"), std::string::npos) << r.output;
    }
    if (apptest::HaveDecoder("giftext")) {
        const auto r = testsupport::RunCommand("giftext " + testsupport::ShellQuote(path));
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }

    gif::TGifPicture picture;
    platform::TMemoryStream stream;
    stream.WriteBuffer(app::AboutPictureBytes().data(), app::AboutPictureBytes().size());
    // Rewound because WriteBuffer leaves the position at the end, where our reader would find
    // nothing to load.
    stream.Seek(0, platform::TSeekOrigin::soBeginning);
    picture.LoadFromStream(stream);
    EXPECT_EQ(picture.Width(), 215);
    EXPECT_EQ(picture.Height(), 60);
    EXPECT_EQ(picture.Frames().ItemCount(), 1);
}

// The 215 x 60 picture lands in 148 x 74, each pixel from the source pixel nearest to it (at
// the corner or at the centre of its cell, as stretching routines differ), as ImageMagick
// decodes it; its see-through pixels keep what was under them.
TEST_F(MainFormTest, ThePictureIsDrawnStretchedWithItsTransparency)
{
    if (!apptest::HaveDecoder("convert"))
        GTEST_SKIP() << "convert is not installed";
    const std::string path = WriteStoredPicture(dir);
    const std::string ref = dir / "ref.bmp";
    // Flattening onto magenta turns see-through pixels into the key colour. The result is written
    // as an uncompressed true-colour BMP, which TBitmap then loads.
    const auto r = testsupport::RunCommand("convert " + testsupport::ShellQuote(path) +
                                           " -background '#FF00FF' -flatten -type TrueColor " +
                                           testsupport::ShellQuote("BMP3:" + ref));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    platform::TBitmap source;
    source.LoadFromFile(ref);
    ASSERT_EQ(source.Width(), 215);
    ASSERT_EQ(source.Height(), 60);

    const platform::TBitmap drawn = app::DrawAboutPicture(148, 74, kKey);
    ASSERT_EQ(drawn.Width(), 148);
    ASSERT_EQ(drawn.Height(), 74);
    int mismatches = 0, key = 0;
    for (int y = 0; y < 74; ++y)
        for (int x = 0; x < 148; ++x) {
            // Two candidate source columns: the corner mapping and the cell-centre mapping. For
            // x=1 they are 215/148=1 and 645/296=2, and for y=1 the rows are 60/74=0 and
            // 180/148=1.
            const int xs[] = {x * 215 / 148, (2 * x + 1) * 215 / (2 * 148)};
            const int ys[] = {y * 60 / 74, (2 * y + 1) * 60 / (2 * 74)};
            bool found = false;
            for (int sx : xs)
                for (int sy : ys)
                    found = found || source.GetPixel(sx, sy) == drawn.GetPixel(x, y);
            // A pixel counts as a mismatch only when none of its four candidate source pixels
            // matches it.
            mismatches += !found;
            key += drawn.GetPixel(x, y) == kKey;
        }
    EXPECT_EQ(mismatches, 0);
    // More than half of the area shows the key colour, but not all of it, and the bottom-left
    // corner is see-through.
    EXPECT_GT(key, 148 * 74 / 2);
    EXPECT_LT(key, 148 * 74);
    EXPECT_EQ(drawn.GetPixel(0, 73), kKey);
}

TEST_F(MainFormTest, TheAboutBoxHoldsTheTitleThePictureAndTheExitButton)
{
    // Created with the main form as owner, only to inspect its layout.
    app::Tf_about about(form.get());
    EXPECT_EQ(about.Name(), "f_about");
    EXPECT_EQ(about.Caption(), "关于......");
    EXPECT_EQ(about.BorderStyle(), ui::TBorderStyle::bsDialog);
    EXPECT_EQ(about.Position(), ui::TPosition::poScreenCenter);
    EXPECT_EQ(about.ClientWidth(), 417);
    EXPECT_EQ(about.ClientHeight(), 232);
    EXPECT_EQ(about.Font().Name, "宋体");
    EXPECT_EQ(about.Font().Height(), -13);

    EXPECT_EQ(about.Label1->Caption(), "Zezadivuzere转换器");
    EXPECT_EQ(about.Label1->Font().Name, "隶书");
    EXPECT_EQ(about.Label1->Font().Height(), -21);
    EXPECT_EQ(about.Label1->Font().Color, platform::RGB(255, 0, 0));
    EXPECT_EQ(about.Image1->Width(), 148);
    EXPECT_EQ(about.Image1->Height(), 74);
    EXPECT_EQ(about.Shape1->Width(), 394);
    EXPECT_EQ(about.Shape1->Height(), 1);
    EXPECT_EQ(about.BitBtn1->Caption(), "退出");
    EXPECT_EQ(about.BitBtn1->ModalResult, ui::mrOk);

    // What the picture control shows: see-through where the picture is, opaque where it is inked.
    const QImage shown = static_cast<QLabel*>(about.Image1->Widget())->pixmap().toImage();
    ASSERT_EQ(shown.width(), 148);
    ASSERT_EQ(shown.height(), 74);
    const platform::TBitmap drawn = app::DrawAboutPicture(148, 74, kKey);
    int opaque = 0;
    for (int y = 0; y < 74; ++y)
        for (int x = 0; x < 148; ++x) {
            const bool key = drawn.GetPixel(x, y) == kKey;
            // Alpha is 0 exactly where the drawn picture has the key colour and 255 everywhere
            // else.
            EXPECT_EQ(qAlpha(shown.pixel(x, y)), key ? 0 : 255) << x << "," << y;
            opaque += !key;
        }
    EXPECT_GT(opaque, 0);
}

TEST_F(MainFormTest, TheAboutButtonShowsTheBoxModallyAndFreesItWhenItCloses)
{
    StartUp(*form);
    // Scripted: shown once, modally, owned by the main window while shown and freed afterwards.
    form->Button7->Click();
    ASSERT_EQ(dialogs.modalForms.size(), 1u);
    EXPECT_EQ(form->FindComponent("f_about"), nullptr);
    EXPECT_TRUE(dialogs.messages.empty());

    ModalRunner runner;
    // Switches to the runner so the real modal loop runs. The fixture's dialogs are put back at
    // the end.
    ui::SetDialogDriver(&runner);
    struct Case {
        const char* what;
        std::function<void(ui::TForm&)> close;
        int result;
    } cases[] = {
        {"exit button",
         [](ui::TForm& f) { static_cast<QAbstractButton*>(static_cast<app::Tf_about&>(f).BitBtn1->Widget())->click(); },
         ui::mrOk},
        {"close box", [](ui::TForm& f) { f.Widget()->close(); }, ui::mrCancel},
    };
    const std::string caption = form->Caption();
    for (const auto& c : cases) {
        bool owned = false;
        runner.act = [&](ui::TForm& f) {
            // Checked while the box is shown: it is found by name under the main form and is
            // visible.
            owned = form->FindComponent("f_about") == &f && f.Visible();
            c.close(f);
        };
        // Each click must add exactly one modal show.
        const size_t shown = runner.modalForms.size();
        form->Button7->Click();
        ASSERT_EQ(runner.modalForms.size(), shown + 1) << c.what;
        EXPECT_EQ(runner.lastResult, c.result) << c.what;
        EXPECT_TRUE(owned) << c.what;
        EXPECT_EQ(form->FindComponent("f_about"), nullptr) << c.what;
        EXPECT_TRUE(runner.messages.empty()) << c.what;
        // After closing, the main form keeps its caption, its button stays enabled, and the box is
        // gone.
        EXPECT_EQ(form->Caption(), caption) << c.what;
        EXPECT_TRUE(form->Button7->Enabled()) << c.what;
    }
    ui::SetDialogDriver(&dialogs);
}
