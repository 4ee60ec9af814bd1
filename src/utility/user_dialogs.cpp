/*
 * Gives TRecordingDialogs its scripted answers and picks the dialogs in use. Each call is logged
 * first, then answered from the front of its queue. UserDialogs falls back to a function-local
 * recording instance while no other is installed.
 */
#include "utility/user_dialogs.h"

namespace utility {

int TRecordingDialogs::ShowMessage(const std::string& text, const std::string& caption, uint32_t flags,
                                   TWindowHandle owner)
{
    messages.push_back({text, caption, flags, owner});
    if (answers.empty())
        return IDOK;
    int a = answers.front();
    answers.pop_front();
    return a;
}

bool TRecordingDialogs::ChooseFolder(const std::string& caption, const std::string&, TWindowHandle,
                                     std::string& folder)
{
    folderCaptions.push_back(caption);
    if (folders.empty())
        return false;
    folder = folders.front();
    folders.pop_front();
    // An empty scripted folder is used up and reported as a cancel, leaving folder "".
    return !folder.empty();
}

bool TUserDialogs::ChooseSaveFile(const std::string&, const std::string&, std::string&) { return false; }

bool TRecordingDialogs::ChooseSaveFile(const std::string& filter, const std::string& defaultExt,
                                       std::string& fileName)
{
    // The request records fileName as it was before the answer replaces it.
    saveRequests.push_back({filter, defaultExt, fileName});
    if (saveFiles.empty())
        return false;
    fileName = saveFiles.front();
    saveFiles.pop_front();
    return !fileName.empty();
}

namespace {
TRecordingDialogs& BuiltIn()
{
    static TRecordingDialogs dialogs;
    return dialogs;
}
TUserDialogs* g_dialogs = nullptr;
}  // namespace

TUserDialogs& UserDialogs() { return g_dialogs ? *g_dialogs : BuiltIn(); }

void SetUserDialogs(TUserDialogs* dialogs) { g_dialogs = dialogs; }

}  // namespace utility
