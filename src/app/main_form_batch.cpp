// The batch page: the movie list and its buttons, the output place, and the batch run that
// converts every listed movie with the driver and logs each outcome.
#include <exception>
#include <optional>
#include <vector>

#include "app/frame_outputs.h"
#include "app/main_form.h"
#include "app/movie_list.h"
#include "platform/delphi_math.h"
#include "swf/swf_header_reader.h"
#include "swf/swf_kind.h"
#include "utility/folder_helpers.h"
#include "utility/folder_scan.h"
#include "utility/path_helpers.h"
#include "utility/utility_unit.h"

namespace app {

using namespace ui;

namespace {

// Pumping pending messages keeps the window repainting and lets a press of the stop button be seen
// between steps.
void Pump() { Application().ProcessMessages(); }

// The checks an entry passes before it is loaded, without telling the user: the log does.
bool IsReadableMovie(const std::string& path)
{
    // Any exception from the kind check or the header read counts as an unreadable file, so one
    // bad entry is logged and never ends the batch. A kind of 0 is rejected before the header is
    // opened.
    try {
        if (swf::SwfKind(path) == 0)
            return false;
        swf::TSWFHeader header;
        return swf::ReadSwfHeader(path, header);
    } catch (const std::exception&) {
        return false;
    }
}

// The file a one-file output of the movie is written to in folder; folder itself otherwise.
std::string BatchTarget(const std::string& folder, const std::string& movie, int format)
{
    // Only GIF, PDF and TIFF produce a single file. For example, folder "out/" with movie
    // "intro.swf" and format ofGif gives "out/intro.gif". Frame and sound formats get the folder
    // itself. Folder is joined directly, so it must already end in a separator.
    const char* ext = format == ofGif ? ".gif" : format == ofPdf ? ".pdf" : format == ofTiff ? ".tif" : nullptr;
    return ext ? folder + utility::GetFileTitle(movie, false) + ext : folder;
}

}  // namespace

void Tf_main::SpeedButton1Click(TComponent*)
{
    OpenDialog1->MultiSelect = true;
    if (!OpenDialog1->Execute())
        return;
    AddMoviePaths(*ListBox1, OpenDialog1->Files());
}

void Tf_main::SpeedButton2Click(TComponent*)
{
    // The SelCount check makes the button do nothing when no entry is selected.
    if (ListBox1->SelCount() > 0)
        ListBox1->DeleteSelected();
}

void Tf_main::SpeedButton3Click(TComponent*)
{
    const std::string folder = utility::BrowseForFolder("请选择输入目录:", "", nullptr, false);
    if (folder.empty())
        return;
    utility::TFindFilesOptions options;
    options.masks = "*.swf";
    options.clearFirst = true;
    options.recursive = true;
    options.fullPaths = true;
    options.showProgress = true;
    std::vector<std::string> found;
    int64_t totalSize = 0;
    // A stop left by an earlier run is over; only a stop during this scan ends it.
    utility::StopRequested = false;
    // The whole form is disabled while scanning. Every exit path, normal or by exception, enables
    // it again and hides the progress bar.
    SetEnabled(false);
    try {
        // An empty list takes all found paths in one update. A non-empty list shows a progress bar
        // of found.size() parts, advanced once per added path, with a pump after each so the bar
        // repaints.
        if (ListBox1->Count() == 0) {
            ListBox1->BeginUpdate();
            try {
                utility::FindFiles(folder, found, totalSize, options);
                AddMoviePaths(*ListBox1, found);
            } catch (...) {
                ListBox1->EndUpdate();
                throw;
            }
            ListBox1->EndUpdate();
        } else {
            utility::FindFiles(folder, found, totalSize, options);
            RzProgressBar1->SetTotalParts(static_cast<int>(found.size()));
            RzProgressBar1->SetPartsComplete(0);
            RzProgressBar1->Show();
            ListBox1->BeginUpdate();
            try {
                Pump();
                AddMoviePaths(*ListBox1, found, [this] {
                    RzProgressBar1->IncPartsByOne();
                    Pump();
                });
            } catch (...) {
                ListBox1->EndUpdate();
                throw;
            }
            ListBox1->EndUpdate();
            RzProgressBar1->Hide();
        }
    } catch (...) {
        RzProgressBar1->Hide();
        SetEnabled(true);
        throw;
    }
    SetEnabled(true);
}

void Tf_main::SpeedButton4Click(TComponent*) { ListBox1->Clear(); }

void Tf_main::ListBox1DblClick(TComponent*)
{
    // ItemIndex is negative when no entry is current, so a double-click on empty space loads
    // nothing.
    if (ListBox1->ItemIndex() >= 0)
        LoadListEntry(ListBox1->ItemIndex());
}

bool Tf_main::LoadListEntry(int index)
{
    // ValidateMovieFile tells the user why a file is refused, and false is returned with the
    // current movie left alone. FMovieFile is set before LoadMovie so the load sees the new path.
    const std::string path = ListBox1->Item(index);
    if (!ValidateMovieFile(path))
        return false;
    FMovieFile = path;
    PageControl1->SetActivePage(TabSheet3);
    LoadMovie(path);
    return true;
}

void Tf_main::RzButtonEdit3ButtonClick(TComponent*)
{
    const std::string folder = utility::BrowseForFolder("请选择输出目录:", "", nullptr, false);
    // An empty result means the dialog was cancelled, and the current text is kept.
    if (!folder.empty())
        RzButtonEdit3->SetText(folder);
}

void Tf_main::AppendLog(const std::string& line) { Memo1->AddLine(line); }

void Tf_main::ConvertBatch()
{
    // The run needs a non-empty list, an output folder that exists or can be created when
    // RadioButton2 is chosen, and the user's OK. Each refusal returns before anything is locked.
    if (ListBox1->Count() == 0) {
        utility::MsgBox("请选择输入文件!");
        return;
    }
    std::string folder;
    if (RadioButton2->Checked()) {
        if (!utility::EnsureFolder(RzButtonEdit3->Text(), true)) {
            utility::MsgBox("输出目录不存在,创建失败!");
            return;
        }
        RzButtonEdit3->SetText(utility::NormalizeFolderPath(RzButtonEdit3->Text(), false, true));
        folder = RzButtonEdit3->Text();
    }
    if (utility::UserDialogs().ShowMessage("开始转换?", "提示", utility::MB_OKCANCEL | utility::MB_TOPMOST,
                                           Handle()) != utility::IDOK)
        return;

    // Like a single conversion, a batch run ends the snapshots of a screen recording; its first
    // message pump comes before the first conversion says so.
    tmr1->Tag = 1;
    const int count = ListBox1->Count();
    const std::string total = platform::IntToStr(count);
    // RzButtonEdit3's Hint carries the target folder to BatchTarget. In "输出到" mode it stays the
    // chosen folder. In "输出到原目录" mode it starts empty and is set to each movie's own folder.
    RzButtonEdit3->SetHint(folder);
    Memo1->SetLines({"开始转换,共" + total + "个文件"});
    utility::StopRequested = false;
    Button2->SetCaption("停止");
    // The movie control lives on the single-conversion page.
    PageControl1->SetActivePage(TabSheet3);
    // From here on, every exit passes through the cleanup below. Exceptions are caught into
    // failure, so controls are unlocked and FIdle restored before the error is rethrown.
    FIdle = false;
    LockControlsForRun();

    std::exception_ptr failure;
    try {
        int failed = 0;
        bool stopped = false;
        RzProgressBar1->SetTotalParts(count);
        RzProgressBar1->SetPartsComplete(0);
        RzProgressBar1->Show();
        // The machine stays awake for the whole list, not while the summary waits.
        std::optional<utility::TAwakeSpan> awake;
        awake.emplace();
        utility::KeepAwake();
        // The list count is re-read on each pass, so an entry that disappears during a pump is
        // never read past the end.
        for (int i = 0; i < count && i < ListBox1->Count(); ++i) {
            const std::string path = ListBox1->Item(i);
            // An unreadable entry is counted as failed without advancing the progress bar.
            if (!IsReadableMovie(path)) {
                AppendLog("处理处理失败:不是合法的swf文件 " + path);
                ++failed;
                continue;
            }
            RzProgressBar1->IncPartsByOne();
            FMovieFile = path;
            if (RadioButton1->Checked())
                RzButtonEdit3->SetHint(utility::GetFileFolder(path));
            // The stop check comes after the target is chosen but before the load. A stop skips
            // the summary.
            if (utility::StopRequested) {
                stopped = true;
                break;
            }
            Pump();
            try {
                LoadMovie(path);
                // Loading hands the trackbar back; the run keeps it.
                LockDuringRun(tb);
                std::string err;
                const bool ok = ConvertMovie(path, BatchTarget(RzButtonEdit3->Hint(), path, rg->ItemIndex()), err);
                // When a stop was requested during a conversion, that movie is logged neither as
                // success nor as failure. A raised exception is always logged and counted.
                if (!utility::StopRequested) {
                    if (ok) {
                        AppendLog("处理成功! " + path);
                    } else {
                        AppendLog("处理失败!" + err + " " + path);
                        ++failed;
                    }
                }
            } catch (const std::exception& e) {
                AppendLog(std::string("处理失败!") + e.what() + " " + path);
                ++failed;
            }
            if (TakeStoppedScriptsNotice())
                AppendLog(std::string(kScriptsStoppedText) + " " + path);
        }
        // The awake span ends before the summary's message box, which can wait indefinitely.
        awake.reset();
        if (!stopped) {
            // For example, count 10 with 3 failures gives "转换完毕! 成功转换7个文件,错误3个".
            const std::string summary =
                failed == 0 ? "转换完毕! 成功转换" + total + "个文件"
                            : "转换完毕! 成功转换" + platform::IntToStr(count - failed) + "个文件,错误" +
                                  platform::IntToStr(failed) + "个";
            AppendLog(summary);
            utility::MsgBox(summary);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (utility::StopRequested) {
        AppendLog("转换中断!");
        utility::MsgBox("转换中断!");
    }
    // Panel2 gets back the caption kept in its Hint, and the batch page is shown again before any
    // captured failure is rethrown.
    UnlockAfterRun();
    Button2->SetCaption("输出");
    Panel2->SetCaption(Panel2->Hint());
    FIdle = true;
    PageControl1->SetActivePage(TabSheet4);
    RzProgressBar1->Hide();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace app
