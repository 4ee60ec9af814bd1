/*
 * Builds the about dialog in code: a fixed-size centred form with the stored GIF, a title label, a
 * separator line and an exit button. The GIF bytes are copied into a memory stream, read and drawn
 * onto a bitmap first filled with a key colour, which the image shows transparently. Button7Click
 * on the main form shows the dialog modally and frees it whether or not ShowModal raises.
 */
#include "app/about_form.h"

#include "app/about_picture.h"
#include "app/main_form.h"
#include "gif/gif_picture.h"
#include "gif/read_limits.h"
#include "platform/streams.h"

namespace app {

using namespace ui;

namespace {

// The picture's see-through pixels: a colour its own colours never come near.
constexpr platform::TColor kSeeThrough = 0xFF00FF;

}  // namespace

platform::TBitmap DrawAboutPicture(int width, int height, platform::TColor key)
{
    const std::span<const uint8_t> bytes = AboutPictureBytes();
    platform::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), bytes.size());
    // Writing left the position at the end; rewinding lets the GIF be read from its first byte.
    stream.Seek(0, platform::TSeekOrigin::soBeginning);
    gif::TGifPicture picture;
    picture.LoadFromStream(stream, gif::TGifReadLimits{});
    platform::TBitmap canvas(width, height);
    // Pixels the picture does not cover keep the key colour.
    canvas.Clear(key);
    picture.Draw(canvas, {0, 0, width, height});
    return canvas;
}

Tf_about::Tf_about(TComponent* owner) : TForm(owner)
{
    SetName("f_about");
    SetCaption("关于......");
    SetBorderStyle(TBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    platform::TFont font;
    font.Name = "宋体";
    font.Charset = 134;
    font.SetHeight(-13);
    SetFont(font);
    SetClientSize(417, 232);

    Image1 = Create<TImage>(this, "Image1", this);
    Image1->SetBounds(24, 40, 148, 74);
    Image1->SetStretch(true);
    Image1->SetTransparent(true);
    // The bitmap matches the image's 148 x 74 bounds, so stretching does not rescale it.
    Image1->SetPicture(DrawAboutPicture(148, 74, kSeeThrough));

    Label1 = Create<TLabel>(this, "Label1", this);
    platform::TFont title = font;
    title.Name = "隶书";
    title.SetHeight(-21);
    title.Color = platform::RGB(255, 0, 0);
    Label1->SetFont(title);
    Label1->SetCaption(kAppTitle);
    Label1->SetBounds(196, 66, 200, 24);

    Shape1 = Create<TShape>(this, "Shape1", this);
    Shape1->SetBounds(12, 178, 394, 1);

    BitBtn1 = Create<TBitBtn>(this, "BitBtn1", this);
    BitBtn1->SetCaption("退出");
    BitBtn1->ModalResult = mrOk;
    BitBtn1->SetBounds(166, 192, 85, 28);
}

Tf_about::~Tf_about() { DestroyComponents(); }

void Tf_main::Button7Click(TComponent*)
{
    Tf_about* about = Create<Tf_about>(this, "f_about");
    // The dialog is freed on both paths; a failure is freed first and then passed on.
    try {
        about->ShowModal();
    } catch (...) {
        FreeComponent(about);
        throw;
    }
    FreeComponent(about);
}

}  // namespace app
