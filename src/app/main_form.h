#pragma once
// The main window. Its controls are named members (created in main_form_controls.cpp and
// main_form_pages.cpp); its handlers live with their concern: the window's life in
// main_form_lifecycle.cpp, the movie and its preview in main_form_preview.cpp, the
// watermark edits in main_form_edits.cpp. Handlers are wired in WireEvents.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_steps.h"
#include "app/shockwave_flash.h"
#include "app/snapshot_folders.h"
#include "platform/ui/application.h"
#include "platform/ui/containers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/range_controls.h"
#include "platform/ui/spin_edit.h"
#include "platform/ui/standard_controls.h"
#include "platform/ui/timer.h"

namespace pagewriters {
class TImagePackMView;
}
namespace platform {
class TAtomicFileStream;
}

namespace app {

// The application title, the version label of the window caption, the watermark-font file.
inline constexpr const char* kAppTitle = "Zezadivuzere转换器";
inline constexpr const char* kVersionLabel = "V1.0";
inline constexpr const char* kFontIniName = "QzZelkano.ini";
inline constexpr const char* kIdleStatusText = "就绪";
// Said once per loaded movie when its scripts stop for good (a script ran too long).
inline constexpr const char* kScriptsStoppedText = "影片中的脚本运行时间过长,已停止运行该影片的脚本!";

// "24.0", "12.5", "29.96875": the 8.8 frame rate as exact decimal text.
std::string FrameRateText(int frameRateInt, int frameRateFrac);

class Tf_main : public ui::TForm {
public:
    explicit Tf_main(ui::TComponent* owner = nullptr);
    ~Tf_main() override;

    // ---- the window's life
    void FormShow(ui::TComponent* Sender);
    void FormClose(ui::TComponent* Sender, ui::TCloseAction& Action);
    void FormResize(ui::TComponent* Sender);
    void Timer1Timer(ui::TComponent* Sender);
    void Button4Click(ui::TComponent* Sender);
    void PageControl1Changing(ui::TComponent* Sender, bool& AllowChange);
    void AppMessage(ui::TMsg& Msg, bool& Handled);

    // ---- the movie and its preview
    // Loads one movie into the control; raises "读取出错!" + path when it cannot.
    void LoadMovie(const std::string& path);
    // The checks a chosen movie passes before it is loaded; the user hears why one fails.
    bool ValidateMovieFile(const std::string& path);
    void Button1Click(ui::TComponent* Sender);
    void tbChange(ui::TComponent* Sender);
    void PopupMenu1Popup(ui::TComponent* Sender);
    void N1Click(ui::TComponent* Sender);
    void N2Click(ui::TComponent* Sender);
    void N3Click(ui::TComponent* Sender);
    void N4Click(ui::TComponent* Sender);
    void Timer3Timer(ui::TComponent* Sender);
    void Timer4Timer(ui::TComponent* Sender);
    void lbl4Click(ui::TComponent* Sender);
    void lbl3Click(ui::TComponent* Sender);
    void e_minExit(ui::TComponent* Sender);
    void e_maxExit(ui::TComponent* Sender);
    void FormKeyUp(ui::TComponent* Sender, int& Key, ui::TShiftState Shift);

    // ---- the output button and the conversion driver (main_form_convert.cpp)
    // "输出" asks for the target and runs one conversion of the loaded movie; during the run
    // the button reads "停止" and a press asks the run to stop.
    void Button2Click(ui::TComponent* Sender);
    // Converts the chosen frame range of the movie loaded in the control into Out (a folder
    // ending in "/" for frame and sound files, a file for GIF, PDF and TIFF). False with Err
    // for a sound output from a file that is no movie; every other failure raises. Controls
    // locked on the way stay locked until UnlockAfterRun.
    bool ConvertMovie(const std::string& Swf, const std::string& Out, std::string& Err);
    // Gives back the controls locked for a run.
    void UnlockAfterRun();

    // ---- the batch page (main_form_batch.cpp)
    void SpeedButton1Click(ui::TComponent* Sender);
    void SpeedButton2Click(ui::TComponent* Sender);
    void SpeedButton3Click(ui::TComponent* Sender);
    void SpeedButton4Click(ui::TComponent* Sender);
    // Loads the list's current entry and shows it on the single-conversion page.
    void ListBox1DblClick(ui::TComponent* Sender);
    void RzButtonEdit3ButtonClick(ui::TComponent* Sender);

    // ---- the screen recording (main_form_recording.cpp)
    // "开始录制" starts a recording of the playing movie; "停止录制" ends it and writes the GIF.
    void b_pmlxClick(ui::TComponent* Sender);
    // One snapshot of the movie control.
    void tmr1Timer(ui::TComponent* Sender);

    // ---- the about box (about_form.cpp)
    void Button7Click(ui::TComponent* Sender);

    // ---- the context menu's decompression command
    void s1Click(ui::TComponent* Sender);

    // ---- the watermark edits
    void RzButtonEdit1ButtonClick(ui::TComponent* Sender);
    void RzButtonEdit2ButtonClick(ui::TComponent* Sender);

    // The caption of the window without a movie: title, blank, version label.
    static std::string BaseCaption();
    // The watermark-font file in the settings folder.
    static std::string FontIniPath(bool createFolder);
    // True, once per loaded movie, when its scripts have stopped for good: the caller says so.
    bool TakeStoppedScriptsNotice();
    // The loaded movie's frame rate (the Hint of lbl8) as a number, a header rate of 0 read as
    // the rate the player plays such movies at; raises when none is loaded.
    double MovieFrameRate() const;

    // ---- state
    std::string FMovieFile;  // the loaded movie's path; empty while none is loaded
    bool FScriptsNoticed = false;  // the loaded movie's stopped scripts were told of
    bool FIdle = false;      // no conversion runs (false until the deferred start-up)
    int MovieWidth = 0;      // header XMax div 20
    int MovieHeight = 0;     // header YMax div 20
    uint32_t SavedBackColor = 0;  // 0xRRGGBB given to the control at load
    std::vector<std::string> RecordFrames;  // snapshot files of the current recording
    int RecordTicks = 0;
    // Milliseconds each recorded frame is shown: the mean interval between the snapshots.
    double RecordFrameDelay = 0;
    // Times of the first and the latest snapshot, in milliseconds of RecordClock.
    double RecordStartTime = 0;
    double RecordLastTime = 0;
    // Milliseconds of a clock for the snapshot times; a steady clock when none is set (tests set their own).
    std::function<double()> RecordClock;
    // The GIF the current recording is written to, chosen when it started, and its output,
    // opened then and committed when the recording's GIF is complete.
    std::string FRecordOutFile;
    std::unique_ptr<platform::TAtomicFileStream> FRecordOut;
    // The screen recording's private temporary folder once a recording made one; removed at
    // close. Its owner keeps it marked as in use while the window lives.
    std::string FRecordFolder;
    TSnapshotFolder FRecordFolderOwner;

    // ---- controls: top level
    ui::TPanel* Panel1 = nullptr;
    ui::TPanel* Panel2 = nullptr;
    ui::TProgressBar* RzProgressBar1 = nullptr;
    ui::TPanel* pnl2 = nullptr;
    ui::TPanel* pnl3 = nullptr;
    ui::TTrackBar* tb = nullptr;
    ui::TPanel* pnl4 = nullptr;
    ui::TLabel* lbl10 = nullptr;
    ui::TLabel* lbl8 = nullptr;
    ui::TLabel* lbl9 = nullptr;
    ui::TPageControl* PageControl1 = nullptr;
    // single-conversion page
    ui::TTabSheet* TabSheet3 = nullptr;
    ui::TScrollBox* ScrollBox1 = nullptr;
    TShockwaveFlash* ShockwaveFlash1 = nullptr;
    // batch page
    ui::TTabSheet* TabSheet4 = nullptr;
    ui::TPanel* RzPanel1 = nullptr;
    ui::TSpeedButton* SpeedButton1 = nullptr;
    ui::TSpeedButton* SpeedButton2 = nullptr;
    ui::TSpeedButton* SpeedButton3 = nullptr;
    ui::TSpeedButton* SpeedButton4 = nullptr;
    ui::TSplitter* RzSplitter1 = nullptr;
    ui::TGroupBox* RzGroupBox1 = nullptr;
    ui::TListBox* ListBox1 = nullptr;
    ui::TGroupBox* RzGroupBox2 = nullptr;
    ui::TMemo* Memo1 = nullptr;
    ui::TPanel* RzPanel2 = nullptr;
    ui::TRadioButton* RadioButton1 = nullptr;
    ui::TRadioButton* RadioButton2 = nullptr;
    ui::TButtonEdit* RzButtonEdit3 = nullptr;
    // right-hand panel
    ui::TButton* Button7 = nullptr;
    ui::TButton* Button1 = nullptr;
    ui::TButton* Button2 = nullptr;
    ui::TButton* Button4 = nullptr;
    ui::TPageControl* pgc1 = nullptr;
    // page "参数设置"
    ui::TTabSheet* ts1 = nullptr;
    ui::TLabel* lbl4 = nullptr;
    ui::TSpinEdit* e_min = nullptr;
    ui::TLabel* lbl3 = nullptr;
    ui::TSpinEdit* e_max = nullptr;
    ui::TSpinEdit* SpinEdit1 = nullptr;
    ui::TLabel* lbl2 = nullptr;
    ui::TCheckBox* ckt1 = nullptr;
    ui::TCheckBox* CheckBox2 = nullptr;
    ui::TRadioGroup* rb_size = nullptr;
    ui::TSpinEdit* e_size = nullptr;
    ui::TSpinEdit* e_w = nullptr;
    ui::TSpinEdit* e_h = nullptr;
    ui::TRadioGroup* rg = nullptr;
    ui::TSpinEdit* se_jpg = nullptr;
    ui::TLabel* lbl7 = nullptr;
    // page "屏幕录像"
    ui::TTabSheet* ts2 = nullptr;
    ui::TPanel* pnl1 = nullptr;
    ui::TLabel* lbl5 = nullptr;
    ui::TSpinEdit* se_time = nullptr;
    ui::TLabel* lbl6 = nullptr;
    ui::TSpeedButton* b_pmlx = nullptr;
    ui::TMemo* TntMemo1 = nullptr;
    // page "图片水印"
    ui::TTabSheet* TabSheet1 = nullptr;
    ui::TCheckBox* chk1 = nullptr;
    ui::TRadioGroup* rg2 = nullptr;
    ui::TSpinEdit* e_x = nullptr;
    ui::TSpinEdit* e_y = nullptr;
    ui::TSpinEdit* e_bl = nullptr;
    ui::TSpinEdit* e_t = nullptr;
    ui::TSpinEdit* e_a = nullptr;
    ui::TButtonEdit* RzButtonEdit1 = nullptr;
    // page "文字水印"
    ui::TTabSheet* TabSheet2 = nullptr;
    ui::TCheckBox* CheckBox1 = nullptr;
    ui::TRadioGroup* rg3 = nullptr;
    ui::TSpinEdit* e_x1 = nullptr;
    ui::TSpinEdit* e_y1 = nullptr;
    ui::TSpinEdit* e_t1 = nullptr;
    ui::TSpinEdit* e_a1 = nullptr;
    ui::TButtonEdit* RzButtonEdit2 = nullptr;
    // page "使用说明"
    ui::TTabSheet* ts3 = nullptr;
    ui::TMemo* TntMemo2 = nullptr;

    // The page list that gathers the pages of a PDF or TIFF run.
    std::unique_ptr<pagewriters::TImagePackMView> ImagePackMView1;

    // ---- components without a window
    ui::TOpenDialog* OpenDialog1 = nullptr;
    ui::TSaveDialog* SaveDialog1 = nullptr;
    ui::TOpenPictureDialog* OpenPictureDialog1 = nullptr;
    ui::TFontDialog* dlgFont1 = nullptr;
    ui::TPopupMenu* PopupMenu1 = nullptr;
    ui::TMenuItem* N2 = nullptr;
    ui::TMenuItem* N3 = nullptr;
    ui::TMenuItem* N1 = nullptr;
    ui::TMenuItem* N5 = nullptr;
    ui::TMenuItem* N4 = nullptr;
    ui::TMenuItem* N7 = nullptr;
    ui::TMenuItem* s1 = nullptr;
    ui::TTimer* Timer1 = nullptr;
    ui::TTimer* Timer3 = nullptr;
    ui::TTimer* Timer4 = nullptr;
    ui::TTimer* tmr1 = nullptr;

private:
    void CreateTopLevel();
    void CreateSinglePage();
    void CreateBatchPage();
    void CreateSidePanel();
    void CreateSettingsPage();
    void CreateRecordingPage();
    void CreatePictureWatermarkPage();
    void CreateTextWatermarkPage();
    void CreateHelpPage();
    void CreateComponents();
    void WireEvents();
    void ResetAfterFailedLoad();
    bool AskOutputTarget(int format, std::string& out);
    void ConvertFrames(const std::string& Swf, const std::string& Out, int format);
    void SeekForCapture(int frame);
    // The watermarks of a frameW x frameH frame as the controls set them.
    TFrameWatermarks PlanWatermarks(TWatermarkSources& sources, int frameW, int frameH);
    void DrawWatermarks(platform::TBitmap& frame);
    void RestoreControlLayout();
    // Disables a control for the run, remembering whether it was enabled.
    void LockDuringRun(ui::TControl* control);
    // Locks what the message pumps of a run could otherwise reach: another movie, another run.
    void LockControlsForRun();
    void ConvertBatch();
    bool LoadListEntry(int index);
    void AppendLog(const std::string& line);
    void StartRecording();
    double RecordNow() const;
    void StopRecording();
    int labelCount_ = 0;
    std::vector<std::pair<ui::TControl*, bool>> runLocks_;
};

}  // namespace app
