#include "app/program_main.h"

#include <memory>

#include "app/desktop_sleep_inhibitor.h"
#include "app/main_form.h"
#include "app/qt_user_dialogs.h"
#include "app/single_instance.h"
#include "app/snapshot_folders.h"
#include "app/wait_window_form.h"
#include "platform/clipboard.h"
#include "platform/ui/application.h"
#include "platform/ui/qt_clipboard.h"
#include "utility/utility_unit.h"

namespace app {

int ProgramMain(int argc, char** argv)
{
    // SIGTERM and SIGINT close the window as the user would, so runs stop and temporary
    // files go; from here on nothing is left behind that a signal could strand.
    ui::CatchEndSignals();
    TSingleInstance instance;
    // Another instance runs: end at once, without a window or a message.
    if (!instance.Acquire(DefaultLockPath("Qzzelkano")))
        return 0;
    // Snapshots of recordings whose program was killed would otherwise stay for ever.
    RemoveOrphanedSnapshotFolders();
    utility::UtilityStartup();
    ui::Application().Initialize(argc, argv);
    TQtUserDialogs dialogs;
    utility::SetUserDialogs(&dialogs);
    TQtWaitWindowView waitView;
    utility::SetWaitWindowView(&waitView);
    TDesktopSleepInhibitor inhibitor(QString::fromUtf8(kAppTitle));
    utility::SetSleepInhibitor(&inhibitor);
    ui::TQtClipboard clipboard;
    platform::SetClipboard(&clipboard);
    int result = 0;
    {
        auto form = std::make_unique<Tf_main>();
        ui::Application().SetTitle(kAppTitle);
        result = ui::Application().Run(*form);
        ui::Application().OnMessage = nullptr;
        ui::Application().SetMainForm(nullptr);
    }
    platform::SetClipboard(nullptr);
    utility::SetSleepInhibitor(nullptr);
    utility::CloseWaitWindow();
    utility::SetWaitWindowView(nullptr);
    utility::SetUserDialogs(nullptr);
    utility::UtilityShutdown();
    const int endSignal = ui::Application().EndSignal();
    ui::Application().Finalize();
    instance.Release();
    // As a shell reports a process that a signal ended.
    return endSignal != 0 ? 128 + endSignal : result;
}

}  // namespace app
