// Keeping the machine awake: the inhibition is taken once inside a span of long work, only
// there, and given back when the outermost span ends; the folder scan holds it while it runs.
#include "utility/keep_awake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/test_files.h"
#include "utility/folder_scan.h"

using namespace utility;

namespace {

// Records each call: held mirrors what Inhibit answered, and the counters show how often each
// method ran.
struct RecordingInhibitor : TSleepInhibitor {
    bool Inhibit(const std::string& reason) override
    {
        ++inhibits;
        lastReason = reason;
        held = answers;
        return answers;
    }
    void Release() override
    {
        ++releases;
        held = false;
    }
    bool answers = true;
    bool held = false;
    int inhibits = 0, releases = 0;
    std::string lastReason;
};

// Installs the recording inhibitor for each test and removes it afterwards, so the global never
// points at a destroyed fixture member.
class KeepAwakeTest : public ::testing::Test {
protected:
    void SetUp() override { SetSleepInhibitor(&inhibitor); }
    void TearDown() override { SetSleepInhibitor(nullptr); }
    RecordingInhibitor inhibitor;
};

}  // namespace

TEST_F(KeepAwakeTest, HeldFromTheFirstCallOfASpanUntilTheOutermostSpanEnds)
{
    KeepAwake();  // no work under way
    EXPECT_EQ(inhibitor.inhibits, 0);
    {
        const TAwakeSpan run;
        EXPECT_FALSE(KeepingAwake()) << "nothing is taken before the work says so";
        // The first request inside a span asks the inhibitor; the second finds it already held and
        // does not ask again, so the whole run costs one inhibit.
        KeepAwake();
        KeepAwake();
        EXPECT_TRUE(inhibitor.held);
        EXPECT_TRUE(KeepingAwake());
        {
            const TAwakeSpan scan;
            KeepAwake();
        }
        EXPECT_TRUE(inhibitor.held) << "an inner span leaves the outer one's inhibition";
    }
    EXPECT_FALSE(inhibitor.held);
    EXPECT_FALSE(KeepingAwake());
    EXPECT_EQ(inhibitor.inhibits, 1);
    EXPECT_EQ(inhibitor.releases, 1);
    EXPECT_FALSE(inhibitor.lastReason.empty());

    // The next run takes it again.
    {
        const TAwakeSpan run;
        KeepAwake();
    }
    EXPECT_EQ(inhibitor.inhibits, 2);
    EXPECT_EQ(inhibitor.releases, 2);
}

TEST_F(KeepAwakeTest, ADesktopThatRefusesIsAskedOncePerSpanAndNothingIsReleased)
{
    // Once the inhibitor refuses, later requests in the same span do not ask again, and since
    // nothing was held nothing is released.
    inhibitor.answers = false;
    {
        const TAwakeSpan run;
        for (int i = 0; i < 5; ++i)
            KeepAwake();
        EXPECT_FALSE(KeepingAwake());
    }
    EXPECT_EQ(inhibitor.inhibits, 1);
    EXPECT_EQ(inhibitor.releases, 0);
}

TEST_F(KeepAwakeTest, AnotherInhibitorReleasesWhatTheFirstHeld)
{
    const TAwakeSpan run;
    KeepAwake();
    ASSERT_TRUE(inhibitor.held);
    // Replacing the inhibitor releases what the old one held, even while the span is still open.
    SetSleepInhibitor(nullptr);
    EXPECT_FALSE(inhibitor.held);
    KeepAwake();  // none installed: nothing
    EXPECT_FALSE(KeepingAwake());
}

TEST_F(KeepAwakeTest, AFolderScanHoldsItWhileItRunsUnlessToldNot)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "sub");
    testsupport::WriteFileText(dir.Path() / "a.swf", "x");
    testsupport::WriteFileText(dir.Path() / "sub/b.swf", "x");
    struct Case {
        bool noKeepAwake;
        bool heldAtTop, heldInSub;
    } cases[] = {
        {false, true, true},
        // Sub-folders always keep the machine awake.
        {true, false, true},
    };
    // The fixture's counters carry over from the first case into the second, so each case checks
    // only that inhibits equal releases, not their counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noKeepAwake);
        std::vector<std::string> list;
        int64_t total = 0;
        TFindFilesOptions o;
        o.noKeepAwake = c.noKeepAwake;
        std::map<std::string, bool> heldAt;
        // Records, per file name, whether the inhibition was held at the moment the scan reported
        // that file.
        o.onFile = [&](const std::string& path) { heldAt[std::filesystem::path(path).filename()] = inhibitor.held; };
        FindFiles(dir.Path().string(), list, total, o);
        EXPECT_EQ(list.size(), 2u);
        EXPECT_EQ(heldAt["a.swf"], c.heldAtTop);
        EXPECT_EQ(heldAt["b.swf"], c.heldInSub);
        EXPECT_FALSE(inhibitor.held) << "given back when the scan ends";
        EXPECT_EQ(inhibitor.inhibits, inhibitor.releases);
    }
}
