// Form settings over a small form of its own: the file format details the main window's
// round trip does not reach.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/font_text.h"
#include "app/form_settings.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/screen.h"
#include "platform/ui/standard_controls.h"
#include "support/test_files.h"

using namespace ui;

namespace {
// SmallForm is a parentless form named "f_small" with one control of each kind the settings treat
// specially: a password edit, a combo limited to its list, a combo that takes typed text, and an
// edit with an empty name. SetBounds gives every instance the same known start before a load
// changes it.
struct SmallForm : TForm {
    SmallForm() : TForm(nullptr)
    {
        SetName("f_small");
        password = Create<TEdit>(this, "pw", this);
        password->SetPasswordChar('*');
        list = Create<TComboBox>(this, "cb", this, TComboBoxStyle::csDropDownList);
        list->SetItems({"a", "b", "c"});
        free = Create<TComboBox>(this, "cb2", this, TComboBoxStyle::csDropDown);
        plain = Create<TEdit>(this, "", this);  // no name: never stored
        SetBounds(10, 10, 300, 200);
    }
    TEdit* password;
    TComboBox* list;
    TComboBox* free;
    TEdit* plain;
};
}  // namespace

TEST(FormSettings, PasswordsAreStoredScrambledAndComboListsByIndex)
{
    testsupport::TempDir dir;
    const std::string ini = dir / "s.ini";
    {
        SmallForm f;
        f.password->SetText("秘密");
        f.list->SetItemIndex(2);
        f.free->SetText("typed");
        f.plain->SetText("x");
        // The block ends the first form before the file is read. The second form therefore gets
        // its values only from the file.
        app::SaveFormSettings(f, ini, 1);
    }
    const std::string text = testsupport::ReadFileText(ini);
    // The file must not hold the password as it was typed. The list combo is stored as its index
    // on its own CRLF line. No line may start with "=", which is how an entry for the unnamed edit
    // would look.
    EXPECT_EQ(text.find("秘密"), std::string::npos);
    EXPECT_NE(text.find("\r\ncb=2\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\n="), std::string::npos);
    SmallForm g;
    app::LoadFormSettings(g, ini, false, false, 1, false);
    EXPECT_EQ(g.password->Text(), "秘密");
    EXPECT_EQ(g.list->ItemIndex(), 2);
    // Loading a list combo's index also puts the index, as text, into its hint.
    EXPECT_EQ(g.list->Hint(), "2");
    EXPECT_EQ(g.free->Text(), "typed");
}

TEST(FormSettings, RestoredPositionIsKeptOnTheScreen)
{
    testsupport::TempDir dir;
    const std::string ini = dir / "s.ini";
    const platform::TRect wa = WorkAreaRect();
    // The hand-written entries put left 40 pixels inside the work area, top above the screen,
    // width 50 and height 9999. The asserts below show the results: width is raised to 100, top is
    // moved to the work area's top, left is kept, and height is cut to the work area's height.
    testsupport::WriteFileText(ini, "[f_small]\r\nleft=" + std::to_string(wa.Left + 40) + "\r\ntop=-20\r\nwidth=50\r\nheight=9999\r\n");
    SmallForm f;
    // This is the only load here that passes true as its second and third arguments, and it is the
    // only one where the stored bounds are applied.
    app::LoadFormSettings(f, ini, true, true, 1, false);
    EXPECT_EQ(f.Width(), 100);
    EXPECT_EQ(f.Top(), wa.Top);
    EXPECT_EQ(f.Left(), wa.Left + 40);
    EXPECT_EQ(f.Height(), wa.Height());
}

TEST(FormSettings, AMissingFileRestoresNothingAndWritesNothing)
{
    testsupport::TempDir dir;
    const std::string ini = dir / "none.ini";
    SmallForm f;
    f.list->SetItemIndex(1);
    f.password->SetText("keep");
    // No file exists, so there is nothing to read. The list combo still falls back to index 0 from
    // the 1 set above. The password edit keeps its text.
    app::LoadFormSettings(f, ini, false, false, 1, false);
    EXPECT_EQ(f.list->ItemIndex(), 0);  // a drop-down list's missing index reads as 0
    EXPECT_EQ(f.password->Text(), "keep");
    // Loading never creates the settings file.
    EXPECT_FALSE(std::filesystem::exists(ini));
}
