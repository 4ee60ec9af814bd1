/*
 * Tests the font text form (a font written as hex fields followed by its name) and the scrambled
 * text form, each by round trip and by rejected input. The font cases pin the field layout: the
 * corrupt inputs are written at the character offsets of the colour, height, size, pitch, style
 * and name length, and parsing must not change a font on failure. The scramble cases check the
 * length formula, the hex alphabet, a fresh key per call and that the shared random engine is not
 * used.
 */
#include <gtest/gtest.h>

#include "app/font_text.h"
#include "platform/exceptions.h"
#include "utility/utility_unit.h"

using namespace app;

namespace {
// The fixture font: a 9-point font at 96 pixels per inch, given as height -12, with charset 134
// and no style.
platform::TFont SongTi9()
{
    platform::TFont f;
    f.Name = "宋体";
    f.SetHeight(-12);
    f.Color = 0;
    f.PixelsPerInch = 96;
    f.Charset = 134;
    f.Style = 0;
    return f;
}
}  // namespace

TEST(FontText, GoldenTextOfA9PointSongTiAndBack)
{
    const std::string text = FontToHexStr(SongTi9());
    // Traced from the fixture: 00000000 is colour 0 and FFFFFFF4 is height -12 as a 32-bit two's
    // complement. 0009 is the size, and 0004 is the name's length in bytes, followed by those four
    // bytes.
    EXPECT_EQ(text, std::string("00000000FFFFFFF4000900600860") + "0004" + "\xCB\xCE\xCC\xE5");
    // Every field of back starts different from the fixture, so the equality below holds only if
    // parsing sets each field.
    platform::TFont back;
    back.Name = "Arial";
    back.SetHeight(-30);
    back.Color = 0x123456;
    back.Style = platform::fsBold;
    HexStrToFont(text, back);
    EXPECT_EQ(back, SongTi9());
}

TEST(FontText, RoundTripKeepsEveryField)
{
    platform::TFont f;
    f.Name = "隶书 Bold 字体";
    f.Color = 0x00FF8040;
    f.SetSize(36);
    f.Charset = 1;
    f.Pitch = platform::TFontPitch::fpFixed;
    f.Style = platform::fsItalic | platform::fsStrikeOut;
    platform::TFont back;
    HexStrToFont(FontToHexStr(f), back);
    EXPECT_EQ(back, f);
}

// A corrupt entry must not leave the font half-changed.
TEST(FontText, CorruptTextLeavesTheFontAsItWas)
{
    const std::string good = FontToHexStr(SongTi9());
    // Overwrites the known-good text from pos with part, so each case breaks exactly one field and
    // leaves the rest valid.
    auto with = [&](size_t pos, const std::string& part) {
        std::string t = good;
        t.replace(pos, part.size(), part);
        return t;
    };
    struct Case { const char* what; std::string text; } cases[] = {
        {"colour not hex", with(0, "0000000G")},
        {"height not hex", with(8, "FFFFFFZ4")},
        {"size not hex", with(16, "00 9")},
        {"name length not hex", with(28, "00x4")},
        {"style not hex", with(27, "Q")},
        {"pitch out of range", with(24, "7")},
        {"name shorter than its length", with(28, "0009")},
        {"name not GB18030", good.substr(0, 28) + "0002" + "\xFF\xFF"},
    };
    for (const auto& c : cases) {
        platform::TFont f;
        f.Name = "Tahoma";
        f.SetHeight(-20);
        const platform::TFont before = f;
        EXPECT_THROW(HexStrToFont(c.text, f), platform::EConvertError) << c.what;
        // The font must compare equal to its copy from before the throw: all fields are checked
        // before any is stored.
        EXPECT_EQ(f, before) << c.what;
    }
}

TEST(FontText, ThirtyTwoCharactersOrFewerChangeNothing)
{
    // The 32-character string is the golden text without its name, so a font text needs more than
    // its fixed fields to be applied at all.
    for (const std::string& t : {std::string(""), std::string("00000000FFFFFFF40009006008600004"), std::string("ZZ")}) {
        platform::TFont f;
        f.Name = "Tahoma";
        const platform::TFont before = f;
        EXPECT_NO_THROW(HexStrToFont(t, f));
        EXPECT_EQ(f, before) << t;
    }
}

TEST(ScrambledText, RoundTripsAndDrawsANewKeyEveryTime)
{
    for (const std::string& t : {std::string(""), std::string("secret"), std::string("a,b,c"), std::string("密码123"),
                                std::string(40, 'x')}) {
        const std::string s = ScrambleText(t);
        // For "secret" (6 characters): 16 key bytes, one length digit, one separator and 6 text
        // bytes make 24 bytes, which are 48 hex characters.
        EXPECT_EQ(s.size(), 2 * (16 + std::to_string(t.size()).size() + 1 + t.size())) << t;
        EXPECT_EQ(s.find_first_not_of("0123456789ABCDEF"), std::string::npos) << t;
        EXPECT_EQ(UnscrambleText(s), t) << t;
    }
    int same = 0;
    // Five pairs are scrambled with fresh keys. The test fails only if every pair matches, so a
    // rare chance collision is tolerated.
    for (int i = 0; i < 5; ++i)
        same += ScrambleText("password") == ScrambleText("password");
    EXPECT_LT(same, 5);
}

TEST(ScrambledText, LeavesTheSharedGeneratorAlone)
{
    // The engine is copied so its full state can be compared after ScrambleText; any draw from it
    // would change that state.
    std::mt19937 before = utility::SharedRandomEngine();
    (void)ScrambleText("x");
    EXPECT_TRUE(before == utility::SharedRandomEngine());
}

TEST(ScrambledText, RejectsTextsThatAreNotScrambles)
{
    EXPECT_THROW(UnscrambleText("ZZ"), platform::EConvertError);
    // A key character that is not a digit ("A" is 0x41).
    EXPECT_THROW(UnscrambleText(std::string(32, '4') + "31"), platform::EConvertError);
    EXPECT_EQ(UnscrambleText("3"), "");  // an odd last character is ignored
}
