#pragma once
// The utility unit's way to talk to the user. The window layer installs a Qt
// implementation; tests and tools install a recording one that answers from a script.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace utility {

using TWindowHandle = void*;

// Message-box flags and results with the values the original program passed around.
enum : uint32_t {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_TOPMOST = 0x40000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // Shows a message box; returns the button pressed (IDOK, IDYES, ...).
    virtual int ShowMessage(const std::string& text, const std::string& caption, uint32_t flags,
                            TWindowHandle owner) = 0;
    // Asks for a folder; false when cancelled.
    virtual bool ChooseFolder(const std::string& caption, const std::string& initialFolder, TWindowHandle owner,
                              std::string& folder) = 0;
    // Asks for a file to save to, starting from fileName ("" for none); filter as
    // "description|pattern", defaultExt without the dot, added when the name has none.
    // The dialog does not ask before overwriting. False when cancelled (the default).
    virtual bool ChooseSaveFile(const std::string& filter, const std::string& defaultExt, std::string& fileName);
    // The application's active form, or nullptr.
    virtual TWindowHandle ActiveForm() = 0;
    // One pass of the window message loop.
    virtual void ProcessMessages() = 0;
};

// Records every message and answers from queues; used by tests and command-line tools.
class TRecordingDialogs : public TUserDialogs {
public:
    struct Message {
        std::string text;
        std::string caption;
        uint32_t flags = 0;
        TWindowHandle owner = nullptr;
    };

    int ShowMessage(const std::string& text, const std::string& caption, uint32_t flags,
                    TWindowHandle owner) override;
    bool ChooseFolder(const std::string& caption, const std::string& initialFolder, TWindowHandle owner,
                      std::string& folder) override;
    bool ChooseSaveFile(const std::string& filter, const std::string& defaultExt, std::string& fileName) override;
    TWindowHandle ActiveForm() override { return activeForm; }
    void ProcessMessages() override { ++pumps; }

    std::vector<Message> messages;
    std::deque<int> answers;              // message-box results; IDOK when empty
    std::deque<std::string> folders;      // folder answers; "" means cancel; cancel when empty
    std::vector<std::string> folderCaptions;
    struct SaveRequest {
        std::string filter;
        std::string defaultExt;
        std::string fileName;
    };
    std::deque<std::string> saveFiles;    // save-dialog answers; "" means cancel; cancel when empty
    std::vector<SaveRequest> saveRequests;
    TWindowHandle activeForm = nullptr;
    int pumps = 0;
};

// The dialogs in use. Never null: a recording instance serves until one is installed.
TUserDialogs& UserDialogs();
// Installs dialogs (not owned); nullptr restores the built-in recording instance.
void SetUserDialogs(TUserDialogs* dialogs);

}  // namespace utility
