// Where a run writes: never over its own movie, whatever name or link leads there; an output
// that cannot be written fails before the first frame; a replaced file keeps what the user
// set on it.
#include <sys/stat.h>

#include <filesystem>

#include "conversion_fixture.h"
#include "support/test_files.h"

using apptest::ConversionTest;
namespace fs = std::filesystem;

namespace {

const std::string kRefused = "转换失败!转换的目标文件不能是源文件本身!";

}  // namespace

// Each case names the movie as the output in another way; the movie must come out whole and
// nothing be rendered.
TEST_F(ConversionTest, AnOutputThatIsTheMovieItselfIsRefusedBeforeAnyFrame)
{
    struct Case {
        std::string name;
        int format;
        // Makes the target for the movie's path and returns it.
        std::function<std::string(const std::string& movie)> target;
    } cases[] = {
        {"gif over the movie", 0, [](const std::string& movie) { return movie; }},
        {"pdf through a link", 4,
         [&](const std::string& movie) {
             fs::create_symlink(movie, dir / "link.pdf");
             return dir / "link.pdf";
         }},
        {"tif as a hard link", 5,
         [&](const std::string& movie) {
             fs::create_hard_link(movie, dir / "hard.tif");
             return dir / "hard.tif";
         }},
        {"bmp frame 3 links to the movie", 1,
         [&](const std::string& movie) {
             const std::string out = Folder("bmp");
             fs::create_symlink(movie, out + "m_3.bmp");
             return out;
         }},
        {"png frame 1 is a hard link", 6,
         [&](const std::string& movie) {
             const std::string out = Folder("png");
             fs::create_hard_link(movie, out + "m_1.png");
             return out;
         }},
    };
    const std::string movie = WriteMovie("m.swf", 4);
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(movie);
    Load(movie);
    for (const Case& c : cases) {
        Range("1", "4");
        const std::string target = c.target(movie);
        const int seeks = form->ShockwaveFlash1->GotoFrameCalls();
        EXPECT_EQ(Convert(c.format, target), std::vector<std::string>{kRefused}) << c.name;
        EXPECT_EQ(form->ShockwaveFlash1->GotoFrameCalls(), seeks) << c.name << ": frames were rendered";
        EXPECT_EQ(testsupport::ReadFileBytes(movie), bytes) << c.name;
    }
    // A frame past the range does not count: frames 1 and 2 do not reach the link at 3.
    Range("1", "2");
    EXPECT_EQ(Convert(1, dir / "bmp/"), std::vector<std::string>{"转换成功!"});
    EXPECT_EQ(testsupport::ReadFileBytes(movie), bytes);
}

// A folder that does not exist is reported before the first frame, for every image format.
TEST_F(ConversionTest, AnOutputThatCannotBeOpenedFailsBeforeTheFirstFrame)
{
    Load(WriteMovie("m.swf", 3));
    Range("1", "3");
    for (int format : {0, 1, 2, 4, 5, 6}) {
        const std::string target = dir / (format == 0 || format == 4 || format == 5 ? "none/m.out" : "none/");
        const int seeks = form->ShockwaveFlash1->GotoFrameCalls();
        const std::vector<std::string> shown = Convert(format, target);
        ASSERT_EQ(shown.size(), 1u) << format;
        EXPECT_EQ(shown[0].rfind("转换失败!Cannot create file", 0), 0u) << shown[0];
        EXPECT_NE(shown[0].find("No such file or directory"), std::string::npos) << shown[0];
        EXPECT_EQ(form->ShockwaveFlash1->GotoFrameCalls(), seeks) << format << ": frames were rendered";
    }
    EXPECT_FALSE(fs::exists(dir / "none"));
}

// Replacing a file keeps its permissions, writes through a link to it, and refuses one that
// may not be written, as writing to it would.
TEST_F(ConversionTest, AReplacedOutputKeepsItsModeAndItsLink)
{
    Load(WriteMovie("m.swf", 2));
    Range("1", "2");
    const std::string kept = dir / "kept.gif";
    testsupport::WriteFileText(kept, "earlier");
    ::chmod(kept.c_str(), 0640);
    fs::create_directories(dir.Path() / "real");
    testsupport::WriteFileText(dir / "real/named.gif", "earlier");
    fs::create_symlink("real/named.gif", dir / "link.gif");

    EXPECT_EQ(Convert(0, kept), std::vector<std::string>{"转换成功!"});
    EXPECT_EQ(Convert(0, dir / "link.gif"), std::vector<std::string>{"转换成功!"});

    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testsupport::ReadFileText(kept).rfind("GIF89a", 0), 0u);
    EXPECT_TRUE(fs::is_symlink(dir / "link.gif"));
    EXPECT_EQ(testsupport::ReadFileText(dir / "real/named.gif").rfind("GIF89a", 0), 0u);
}

TEST(ConversionTargets, AReadOnlyOutputIsRefusedWithTheSystemsReason)
{
    testsupport::TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    swftest::MovieBuilder m;
    m.Add(swftest::RectangleShape(1, 0, 0, 2000, 2000, {255, 0, 0, 255}));
    m.Add(swftest::PlaceObject(1, 1, swftest::Matrix()));
    m.Add(swftest::ShowFrame());
    m.Save(dir / "m.swf");
    ::chmod((dir / "m.swf").c_str(), 0644);
    const std::string target = dir / "locked.gif";
    testsupport::WriteFileText(target, "earlier");
    ::chmod(target.c_str(), 0444);
    // Permissions bind an unprivileged user only, so the tool runs as one.
    const auto r = testsupport::RunCommand("{ " + testsupport::UnprivilegedPrefix() + QZ_SWFCONVERT + " " +
                                           testsupport::ShellQuote(dir / "m.swf") + " --format gif --out " +
                                           testsupport::ShellQuote(target) + " 2>/dev/null; }");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(r.output, "转换失败!Cannot create file \"" + target + "\". Permission denied\n");
    EXPECT_EQ(testsupport::ReadFileText(target), "earlier");
}
