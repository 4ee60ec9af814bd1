// The batch page end to end: filling the list from files and folder trees, the output
// place, the batch run with its log, summary and stop, the one-entry shortcut, and the
// controls a batch run locks. Outputs are read back with gifsicle.
#include <QAbstractButton>
#include <algorithm>
#include <filesystem>

#include "conversion_fixture.h"
#include "output_decoders.h"
#include "support/test_files.h"
#include "utility/folder_helpers.h"
#include "support/hostile_movies.h"
#include "utility/wait_window.h"

using apptest::ConversionTest;
namespace fs = std::filesystem;

namespace {

// Clicks through the Qt widget, so the handler runs by the same signal path as a user's click.
void ClickWidget(ui::TControl* button) { static_cast<QAbstractButton*>(button->Widget())->click(); }

// The number of images gifsicle finds in the file; -1 when it cannot read it.
int GifImageCount(const std::string& path)
{
    const auto r = testsupport::RunCommand("gifsicle --info " + testsupport::ShellQuote(path));
    if (r.exitCode != 0)
        return -1;
    // gifsicle prints "N images" for several frames and "1 image" for one. For the output "... 3
    // images" the previous space is found and the text "3" is parsed.
    const size_t at = r.output.find(" images");
    const size_t one = r.output.find(" 1 image");
    if (at == std::string::npos)
        return one == std::string::npos ? -1 : 1;
    const size_t start = r.output.rfind(' ', at - 1) + 1;
    return std::stoi(r.output.substr(start, at - start));
}

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    // Sorted copies let lists be compared without regard to the order a scan found them in.
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

class BatchTest : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // As at the program's start.
        utility::StopRequested = false;
        // Started only after the stop flag is cleared, because the flag is a process-wide global
        // that an earlier test may have left set.
        StartUp(*form);
    }

    // A small movie (20 x 20 pixels) in a folder of the test, made when missing.
    std::string Movie(const std::string& name, int frames = 3)
    {
        // Parent folders are made first so that nested names such as "sub/c.swf" can be written.
        fs::create_directories((dir.Path() / name).parent_path());
        return WriteMovie(name, frames, 12 << 8, {0, 400, 0, 400});
    }

    void List(const std::vector<std::string>& paths)
    {
        // Replaces the whole list.
        form->ListBox1->Clear();
        for (const auto& p : paths)
            form->ListBox1->Add(p);
    }

    std::vector<std::string> Listed() const
    {
        std::vector<std::string> items;
        for (int i = 0; i < form->ListBox1->Count(); ++i)
            items.push_back(form->ListBox1->Item(i));
        return items;
    }

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < form->Memo1->LineCount(); ++i)
            lines.push_back(form->Memo1->Line(i));
        return lines;
    }

    // Presses the output button on the batch page; the messages shown by this press.
    std::vector<std::string> RunBatch(int format)
    {
        form->rg->SetItemIndex(format);
        form->PageControl1->SetActivePage(form->TabSheet4);
        // Only the messages raised by this press are returned, counted from the size before it.
        const size_t before = messages.messages.size();
        form->Button2Click(form->Button2);
        std::vector<std::string> shown;
        for (size_t i = before; i < messages.messages.size(); ++i)
            shown.push_back(messages.messages[i].text);
        return shown;
    }

    // The window is idle again with the batch page shown.
    void ExpectIdleOnTheBatchPage()
    {
        EXPECT_EQ(form->Button2->Caption(), "输出");
        EXPECT_TRUE(form->FIdle);
        EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet4);
        EXPECT_FALSE(form->RzProgressBar1->Visible());
        // After a run the panel's caption is back to the text held in its hint.
        EXPECT_EQ(form->Panel2->Caption(), form->Panel2->Hint());
        EXPECT_TRUE(form->ListBox1->Enabled());
        EXPECT_TRUE(form->RadioButton1->Enabled());
    }
};

TEST_F(BatchTest, AddedFilesAreListedOncePerFile)
{
    // "A.swf" and "a.swf" are two files on a case-sensitive file system.
    const std::string a = Movie("a.swf"), b = Movie("b.swf"), upper = Movie("A.swf");
    Movie("sub/c.swf");
    // Names a.swf through sub/.., so it must be recognised as a file already listed.
    const std::string viaSub = (dir.Path() / "sub/../a.swf").string();

    // A duplicate inside one selection is also listed only once.
    dialogs.fileAnswers.push_back({a, b, a});
    ClickWidget(form->SpeedButton1);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs.fileRequests[0].multiSelect);
    EXPECT_EQ(dialogs.fileRequests[0].filter, "*.swf|*.swf");
    EXPECT_EQ(Listed(), (std::vector<std::string>{a, b}));

    // Another name of a listed file is the same file; another letter case is another file here.
    dialogs.fileAnswers.push_back({viaSub, upper, b});
    ClickWidget(form->SpeedButton1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{a, b, upper}));

    // No answer is queued, so the dialog counts as cancelled.
    ClickWidget(form->SpeedButton1);  // cancelled
    EXPECT_EQ(Listed(), (std::vector<std::string>{a, b, upper}));

    // The file button opens one file again.
    dialogs.fileAnswers.push_back({a});
    // The single-file button uses the queued answer, but its dialog allows one file only.
    form->Button1Click(form->Button1);
    EXPECT_FALSE(dialogs.fileRequests.back().multiSelect);

    // Removing needs a selection. Removing entries 0 and 2 leaves only b, and SpeedButton4 then
    // clears the list.
    ClickWidget(form->SpeedButton2);  // nothing selected
    EXPECT_EQ(form->ListBox1->Count(), 3);
    form->ListBox1->SetSelected(0, true);
    form->ListBox1->SetSelected(2, true);
    ClickWidget(form->SpeedButton2);
    EXPECT_EQ(Listed(), std::vector<std::string>{b});
    ClickWidget(form->SpeedButton4);
    EXPECT_EQ(form->ListBox1->Count(), 0);
}

TEST_F(BatchTest, AFolderTreeAddsItsMoviesNotListedYet)
{
    // One movie has the extension ".SWF" and is still expected in the results. The text file
    // beside them is not.
    const std::vector<std::string> tree = {Movie("tree/1.swf"), Movie("tree/x/2.swf"), Movie("tree/x/y/3.swf"),
                                           Movie("tree/x/4.SWF"), Movie("tree/z/5.swf")};
    testsupport::WriteFileText(dir / "tree/x/notes.txt", "not a movie");
    const std::string outside = Movie("outside.swf");

    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> added;
        bool progress;
        const char* what;
    } cases[] = {
        {{}, tree, false, "an empty list takes what the scan finds"},
        {{outside, tree[1], (dir.Path() / "tree/x/y/../../z/5.swf").string()},
         {tree[0], tree[2], tree[3]}, true, "movies already listed are left out; the bar counts every one found"},
    };
    for (const auto& c : cases) {
        List(c.before);
        messages.folders.push_back(dir / "tree");
        bool sawDisabled = false;
        int mostParts = 0, total = -1;
        {
            // The hook runs at each message pump during the scan. It notes whether the form was
            // disabled and the bar's highest count.
            PumpHook hook([&] {
                sawDisabled = sawDisabled || !form->Enabled();
                if (form->RzProgressBar1->Visible()) {
                    total = form->RzProgressBar1->TotalParts();
                    mostParts = std::max(mostParts, form->RzProgressBar1->PartsComplete());
                }
            });
            ClickWidget(form->SpeedButton3);
        }
        EXPECT_EQ(messages.folderCaptions.back(), "请选择输入目录:") << c.what;
        std::vector<std::string> listed = Listed();
        // Entries that were already listed keep their place and order at the front. What was added
        // is compared without regard to order.
        ASSERT_GE(listed.size(), c.before.size()) << c.what;
        EXPECT_TRUE(std::equal(c.before.begin(), c.before.end(), listed.begin())) << c.what;
        listed.erase(listed.begin(), listed.begin() + static_cast<long>(c.before.size()));
        EXPECT_EQ(Sorted(listed), Sorted(c.added)) << c.what;
        EXPECT_TRUE(form->Enabled()) << c.what;
        EXPECT_FALSE(form->RzProgressBar1->Visible()) << c.what;
        if (c.progress) {
            EXPECT_TRUE(sawDisabled) << c.what;
            EXPECT_EQ(total, 5) << c.what;
            EXPECT_EQ(mostParts, 5) << c.what;
        }
    }

    // A cancelled folder dialog adds nothing.
    const std::vector<std::string> before = Listed();
    // No folder is queued, so the folder dialog is cancelled.
    ClickWidget(form->SpeedButton3);
    EXPECT_EQ(Listed(), before);
}

// Each entry is checked, loaded and converted into the output folder; every outcome is logged
// and the summary counts the failures.
TEST_F(BatchTest, EveryEntryIsConvertedAndLoggedThenSummed)
{
    const std::string a = Movie("in/a.swf", 3), c = Movie("in/c.swf", 2);
    const std::string bad = dir / "in/b.swf";
    // A text file with a movie's extension, so loading it fails during the run.
    testsupport::WriteFileText(bad, "a text file named like a movie");
    List({a, bad, c});
    // The folder does not exist yet; the run creates it.
    const std::string out = dir / "out/new";  // made by the run
    struct Case {
        int format;
        std::vector<std::string> files;
    } cases[] = {
        {0, {"a.gif", "c.gif"}},
        {4, {"a.pdf", "c.pdf"}},
        {5, {"a.tif", "c.tif"}},
        {1, {"a_1.bmp", "a_2.bmp", "a_3.bmp", "c_1.bmp", "c_2.bmp"}},
    };
    for (const auto& k : cases) {
        // Removed each time, so FileNames sees only this case's outputs.
        fs::remove_all(dir / "out");
        // The spaces around the path are trimmed, and a trailing slash is added, as the later
        // checks expect.
        form->RzButtonEdit3->SetText("  " + out + "  ");
        const size_t questions = messages.messages.size();
        const std::vector<std::string> shown = RunBatch(k.format);
        ASSERT_GT(messages.messages.size(), questions) << k.format;
        // The first message of the press is the OK/Cancel question: topmost and owned by the main
        // form.
        const auto& question = messages.messages[questions];
        EXPECT_EQ(question.text, "开始转换?");
        EXPECT_EQ(question.caption, "提示");
        EXPECT_EQ(question.flags, utility::MB_OKCANCEL | utility::MB_TOPMOST);
        EXPECT_EQ(question.owner, form->Handle());

        EXPECT_EQ(shown, (std::vector<std::string>{"开始转换?", "转换完毕! 成功转换2个文件,错误1个"})) << k.format;
        // Entries are logged in list order. The bad entry's failure does not stop the entries
        // after it.
        EXPECT_EQ(Log(), (std::vector<std::string>{"开始转换,共3个文件", "处理成功! " + a,
                                                   "处理处理失败:不是合法的swf文件 " + bad, "处理成功! " + c,
                                                   "转换完毕! 成功转换2个文件,错误1个"}))
            << k.format;
        EXPECT_EQ(form->RzButtonEdit3->Text(), out + "/");
        EXPECT_EQ(form->RzButtonEdit3->Hint(), out + "/");
        EXPECT_EQ(FileNames(out), k.files) << k.format;
        EXPECT_EQ(form->RzProgressBar1->PartsComplete(), 2);
        // The last movie loaded is c, the final entry, which converted.
        EXPECT_EQ(form->FMovieFile, c);
        ExpectIdleOnTheBatchPage();
    }
    if (apptest::HaveDecoder("gifsicle")) {
        // The previous case left BMPs, so the GIFs are made again. Their image counts must equal
        // the movies' frame counts.
        RunBatch(0);
        EXPECT_EQ(GifImageCount(out + "/a.gif"), 3);
        EXPECT_EQ(GifImageCount(out + "/c.gif"), 2);
    }
}

TEST_F(BatchTest, FailuresOfOneEntryAreLoggedAndTheRunGoesOn)
{
    const std::string silent = Movie("silent.swf");
    const std::string missing = dir / "missing.swf";
    fs::create_directories(dir.Path() / "flat");
    // A movie whose stage is 0 pixels wide.
    const std::string flat = WriteMovie("flat/flat.swf", 2, 12 << 8, {0, 0, 0, 400});  // 0 pixels wide
    List({silent, missing, flat});
    form->RzButtonEdit3->SetText(dir / "out");
    // Format 3 fails for every entry because none has audio. With format 1 the silent movie
    // converts and the flat one fails on its size.
    struct Case { int format; std::vector<std::string> log; } cases[] = {
        {3, {"开始转换,共3个文件", "处理失败!该SWF文件中未找到音频! " + silent,
             "处理处理失败:不是合法的swf文件 " + missing, "处理失败!该SWF文件中未找到音频! " + flat,
             "转换完毕! 成功转换0个文件,错误3个"}},
        {1, {"开始转换,共3个文件", "处理成功! " + silent, "处理处理失败:不是合法的swf文件 " + missing,
             "处理失败!影片尺寸无效!0X20 " + flat, "转换完毕! 成功转换1个文件,错误2个"}},
    };
    for (const auto& c : cases) {
        RunBatch(c.format);
        EXPECT_EQ(Log(), c.log) << c.format;
        ExpectIdleOnTheBatchPage();
    }
}

TEST_F(BatchTest, OutputGoesBesideEachMovieOrIntoAFolderThatCanBeMade)
{
    const std::string x = Movie("d1/x.swf"), y = Movie("d2/y.swf");
    List({x, y});
    // Output beside each movie ignores the empty folder text. The hint then shows the folder of
    // the last output.
    form->RadioButton1->SetChecked(true);
    form->RzButtonEdit3->SetText("");
    EXPECT_EQ(RunBatch(0), (std::vector<std::string>{"开始转换?", "转换完毕! 成功转换2个文件"}));
    EXPECT_TRUE(fs::exists(dir / "d1/x.gif"));
    EXPECT_TRUE(fs::exists(dir / "d2/y.gif"));
    EXPECT_EQ(form->RzButtonEdit3->Hint(), dir / "d2/");
    EXPECT_EQ(form->RzButtonEdit3->Text(), "");

    // The folder choice: one that cannot be made ends the click before the question.
    form->RadioButton2->SetChecked(true);
    testsupport::WriteFileText(dir / "file", "a file, not a folder");
    const std::vector<std::string> log = Log();
    // An empty name, or a folder under a regular file, cannot be made. Only the error is shown,
    // with no question and no log lines.
    for (const std::string& folder : {std::string(), dir / "file/sub"}) {
        form->RzButtonEdit3->SetText(folder);
        EXPECT_EQ(RunBatch(0), std::vector<std::string>{"输出目录不存在,创建失败!"}) << folder;
        EXPECT_EQ(Log(), log) << folder;
        EXPECT_EQ(form->Button2->Caption(), "输出");
    }

    // Anything but OK to the question ends the click with nothing done.
    form->RzButtonEdit3->SetText(dir / "out");
    // The queued IDCANCEL answers the question.
    messages.answers.push_back(utility::IDCANCEL);
    EXPECT_EQ(RunBatch(0), std::vector<std::string>{"开始转换?"});
    EXPECT_EQ(Log(), log);
    EXPECT_TRUE(FileNames(dir / "out").empty());
    ExpectIdleOnTheBatchPage();
}

// The stop ends the entry under way with what it has, then the loop before the next
// conversion.
TEST_F(BatchTest, AStopEndsTheRunAfterTheEntryUnderWay)
{
    std::vector<std::string> movies;
    for (const char* n : {"m1", "m2", "m3", "m4", "m5"})
        movies.push_back(Movie(std::string("in/") + n + ".swf", 6));
    const std::string out = dir / "out";
    form->RzButtonEdit3->SetText(out);
    struct Case {
        size_t stopIn;
        std::vector<std::string> shown;
        std::vector<std::string> log;
        std::vector<std::string> files;
    } cases[] = {
        {1,
         {"开始转换?", "转换中断!"},
         {"开始转换,共5个文件", "处理成功! " + movies[0], "转换中断!"},
         {"m1.gif", "m2.gif"}},
        {4,
         {"开始转换?", "转换完毕! 成功转换5个文件", "转换中断!"},
         {"开始转换,共5个文件", "处理成功! " + movies[0], "处理成功! " + movies[1], "处理成功! " + movies[2],
          "处理成功! " + movies[3], "转换完毕! 成功转换5个文件", "转换中断!"},
         {"m1.gif", "m2.gif", "m3.gif", "m4.gif", "m5.gif"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(out);
        List(movies);
        std::vector<std::string> shown;
        {
            PumpHook hook([&] {
                // Presses stop once, while entry stopIn is under way and the panel shows its third
                // step. The flag check keeps the hook from pressing again.
                if (form->FMovieFile == movies[c.stopIn] && form->Panel2->Caption() == "正在处理,请少等......3" &&
                    !utility::StopRequested)
                    ClickWidget(form->Button2);
            });
            shown = RunBatch(0);
        }
        EXPECT_EQ(shown, c.shown) << c.stopIn;
        EXPECT_EQ(Log(), c.log) << c.stopIn;
        EXPECT_EQ(FileNames(out), c.files) << c.stopIn;
        if (apptest::HaveDecoder("gifsicle")) {
            EXPECT_EQ(GifImageCount(out + "/" + c.files.back()), 3) << "frames 1 to 3, the third under way";
        }
        ExpectIdleOnTheBatchPage();
    }

    // The stop of the run is over: a folder scan the user starts afterwards finds what is there.
    ASSERT_TRUE(utility::StopRequested);
    const std::string more = Movie("more/n.swf");
    std::vector<std::string> listed = Listed();
    messages.folders.push_back(dir / "more");
    ClickWidget(form->SpeedButton3);
    listed.push_back(more);
    EXPECT_EQ(Listed(), listed);
}

// A stop during a folder scan ends it with what it found so far; the window comes back.
TEST_F(BatchTest, AStopDuringAFolderScanEndsIt)
{
    std::vector<std::string> tree;
    for (const char* n : {"tree/1.swf", "tree/a/2.swf", "tree/b/3.swf", "tree/c/4.swf", "tree/d/5.swf"})
        tree.push_back(Movie(n));
    List({});
    // The scan's message pumps: the stop button is pressed in the first.
    struct StoppingDialogs : utility::TRecordingDialogs {
        void ProcessMessages() override
        {
            // Sets the stop flag at the scan's first message pump. Folder answers are still served
            // by the recording dialogs.
            if (++pumps == 1)
                utility::StopRequested = true;
        }
    } stopping;
    stopping.folders.push_back(dir / "tree");
    // Installed only for the scan; the fixture's dialogs are put back right after.
    utility::SetUserDialogs(&stopping);
    ClickWidget(form->SpeedButton3);
    utility::SetUserDialogs(&messages);
    EXPECT_EQ(stopping.folderCaptions, std::vector<std::string>{"请选择输入目录:"});
    EXPECT_TRUE(utility::StopRequested);
    const std::vector<std::string> listed = Listed();
    // Fewer movies than the tree holds, and each of them is from the tree.
    EXPECT_LT(listed.size(), tree.size());
    for (const std::string& p : listed)
        EXPECT_NE(std::find(tree.begin(), tree.end(), p), tree.end()) << p;
    EXPECT_TRUE(form->Enabled());
    EXPECT_FALSE(utility::WaitWindowExists());
}

TEST_F(BatchTest, OneEntryIsConvertedAsASingleMovie)
{
    const std::string m = Movie("one.swf");
    List({m});
    // A single entry is converted as a single movie. A save dialog with the GIF filter chooses the
    // output, and the single-movie page is shown.
    dialogs.fileAnswers.push_back({dir / "one.gif"});
    EXPECT_EQ(RunBatch(0), std::vector<std::string>{"转换成功!"});
    EXPECT_EQ(dialogs.fileRequests.back().filter, "*.gif|*.gif");
    EXPECT_TRUE(fs::exists(dir / "one.gif"));
    EXPECT_EQ(form->FMovieFile, m);
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet3);

    // An entry that is no movie is refused as a double-click would, then runs as a batch.
    const std::string bad = dir / "bad.swf";
    testsupport::WriteFileText(bad, "text");
    List({bad});
    // With no current entry, the bad file is refused with the double-click's message, and the
    // press then goes on as a batch.
    form->ListBox1->SetItemIndex(-1);
    form->RzButtonEdit3->SetText(dir / "out");
    EXPECT_EQ(RunBatch(0), (std::vector<std::string>{"文件不是合法的swf文件!\r\n" + bad, "开始转换?",
                                                     "转换完毕! 成功转换0个文件,错误1个"}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"开始转换,共1个文件", "处理处理失败:不是合法的swf文件 " + bad,
                                               "转换完毕! 成功转换0个文件,错误1个"}));
    ExpectIdleOnTheBatchPage();

    // An empty list has nothing to convert.
    List({});
    EXPECT_EQ(RunBatch(0), std::vector<std::string>{"请选择输入文件!"});
}

TEST_F(BatchTest, WhileABatchRunsItsControlsAreLockedAndThePagesStay)
{
    List({Movie("a.swf"), Movie("b.swf")});
    form->RzButtonEdit3->SetText(dir / "out");
    const auto& f = *form;
    std::vector<std::string> unlocked;
    bool pageSwitched = false, sawRun = false;
    {
        PumpHook hook([&] {
            // Samples only while the output button reads "停止", that is, while the batch runs.
            if (f.Button2->Caption() != "停止")
                return;
            sawRun = true;
            for (ui::TControl* c : std::initializer_list<ui::TControl*>{
                     f.Button1, f.tb, f.b_pmlx, f.SpeedButton1, f.SpeedButton2, f.SpeedButton3, f.SpeedButton4,
                     f.ListBox1, f.RadioButton1, f.RadioButton2, f.RzButtonEdit3})
                if (c->Enabled())
                    unlocked.push_back(c->Name());
            // Counts as switched if the user's page change is accepted, if the form claims to be
            // idle, or if the page is not the single-movie one.
            pageSwitched = pageSwitched || f.PageControl1->SelectPageByUser(1) || f.FIdle ||
                           f.PageControl1->ActivePage() != f.TabSheet3;
        });
        EXPECT_EQ(RunBatch(1), (std::vector<std::string>{"开始转换?", "转换完毕! 成功转换2个文件"}));
    }
    EXPECT_TRUE(sawRun);
    EXPECT_EQ(unlocked, std::vector<std::string>{});
    EXPECT_FALSE(pageSwitched);
    ExpectIdleOnTheBatchPage();
    // These controls are enabled again after the run. ExpectIdleOnTheBatchPage already checks the
    // list and the first radio button.
    for (ui::TControl* c : std::initializer_list<ui::TControl*>{f.Button1, f.tb, f.b_pmlx, f.SpeedButton3,
                                                                 f.RadioButton2, f.RzButtonEdit3})
        EXPECT_TRUE(c->Enabled()) << c->Name();
}

TEST_F(BatchTest, DoubleClickLoadsTheCurrentEntryAndTheFolderButtonSetsTheOutput)
{
    const std::string m = Movie("m.swf");
    const std::string bad = dir / "bad.swf";
    testsupport::WriteFileText(bad, "text");
    List({bad, m});
    form->PageControl1->SetActivePage(form->TabSheet4);

    form->ListBox1->SetItemIndex(-1);
    // With no current entry a double-click does nothing.
    form->ListBox1->OnDblClick(form->ListBox1);  // no current entry
    EXPECT_TRUE(messages.messages.empty());
    form->ListBox1->SetItemIndex(0);
    // The bad file is refused: the batch page stays and no movie is loaded.
    form->ListBox1->OnDblClick(form->ListBox1);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "文件不是合法的swf文件!\r\n" + bad);
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet4);
    EXPECT_TRUE(form->FMovieFile.empty());

    form->ListBox1->SetItemIndex(1);
    form->ListBox1->OnDblClick(form->ListBox1);
    EXPECT_EQ(form->FMovieFile, m);
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet3);
    EXPECT_EQ(form->ShockwaveFlash1->Movie(), m);

    form->RzButtonEdit3->SetText("kept");
    // No folder is queued, so the text is kept.
    form->RzButtonEdit3->ButtonClick();  // cancelled
    EXPECT_EQ(messages.folderCaptions.back(), "请选择输出目录:");
    EXPECT_EQ(form->RzButtonEdit3->Text(), "kept");
    messages.folders.push_back(dir / "chosen");
    form->RzButtonEdit3->ButtonClick();
    // The chosen folder is written with a trailing slash.
    EXPECT_EQ(form->RzButtonEdit3->Text(), dir / "chosen/");
}

// The batch names each GIF after its movie: a movie called x.gif would become its own output.
TEST_F(BatchTest, AnEntryWhoseOutputWouldBeItselfIsLoggedAndKept)
{
    // A movie named x.gif, whose GIF output would be its own path. It is logged as a failure and
    // its bytes are left unchanged.
    const std::string movie = Movie("x.gif");
    const std::string other = Movie("y.swf");
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(movie);
    List({movie, other});
    form->RadioButton1->SetChecked(true);
    RunBatch(0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"开始转换,共2个文件",
                                               "处理失败!转换的目标文件不能是源文件本身! " + movie,
                                               "处理成功! " + other, "转换完毕! 成功转换1个文件,错误1个"}));
    EXPECT_EQ(testsupport::ReadFileBytes(movie), bytes);
    EXPECT_EQ(GifImageCount(dir / "y.gif"), 3);
}

TEST_F(BatchTest, AMoviesStoppedScriptsAreLoggedWithItsEntry)
{
    const std::string busy = dir / "busy.swf";
    // A movie whose scripts loop. After it converts, a line with kScriptsStoppedText and its path
    // follows its success line.
    swftest::LoopingClipEventMovie(2).Save(busy);
    const std::string plain = Movie("plain.swf", 2);
    List({busy, plain});
    form->RadioButton1->SetChecked(true);
    RunBatch(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"开始转换,共2个文件", "处理成功! " + busy,
                                               std::string(app::kScriptsStoppedText) + " " + busy,
                                               "处理成功! " + plain, "转换完毕! 成功转换2个文件"}));
}
