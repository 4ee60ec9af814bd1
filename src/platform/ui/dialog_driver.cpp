/*
 * Implements the scripted test driver, which records each request and answers from the front of
 * its queues, falling back to a fixed answer when a queue is empty. DialogDriver returns the
 * installed driver, or a Qt driver created on first use. The free MessageBox and InputBox
 * functions always go through whichever driver is current.
 */
#include "platform/ui/dialog_driver.h"


namespace ui {

namespace {
// Removes and returns the front answer, or nullopt when the queue is empty.
template <class Q>
auto Next(Q& queue) -> std::optional<typename Q::value_type>
{
    if (queue.empty())
        return std::nullopt;
    auto v = std::move(queue.front());
    queue.pop_front();
    return v;
}
}  // namespace

int TScriptedDialogs::MessageBox(const std::string& text, const std::string& caption, uint32_t flags, void* owner)
{
    messages.push_back({text, caption, flags, owner});
    // An empty queue answers kIdOk.
    return Next(messageAnswers).value_or(kIdOk);
}

bool TScriptedDialogs::FileDialog(TFileDialogRequest& request)
{
    fileRequests.push_back(request);
    const auto answer = Next(fileAnswers);
    // Both an exhausted queue and an empty answer list count as cancel and leave the request
    // untouched.
    if (!answer || answer->empty())
        return false;
    request.files = *answer;
    // The first chosen file doubles as the single file name.
    request.fileName = answer->front();
    return true;
}

bool TScriptedDialogs::FontDialog(platform::TFont& font)
{
    fontRequests.push_back(font);
    const auto answer = Next(fontAnswers);
    if (!answer || !*answer)
        return false;
    font = **answer;
    return true;
}

bool TScriptedDialogs::ColorDialog(platform::TColor& color)
{
    // Unlike the other dialogs, colour requests are not recorded.
    const auto answer = Next(colorAnswers);
    if (!answer || !*answer)
        return false;
    color = **answer;
    return true;
}

bool TScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    // The recorded default is the value as it came in, before any answer overwrites it.
    inputs.push_back({caption, prompt, value});
    const auto answer = Next(inputAnswers);
    if (!answer || !*answer)
        return false;
    value = **answer;
    return true;
}

// The initial folder and owner are not used.
bool TScriptedDialogs::ChooseFolder(const std::string& caption, const std::string&, void*, std::string& folder)
{
    folderCaptions.push_back(caption);
    const auto answer = Next(folderAnswers);
    if (!answer || answer->empty())
        return false;
    folder = *answer;
    return true;
}

int TScriptedDialogs::ShowModal(TForm& form)
{
    modalForms.push_back(&form);
    return Next(modalAnswers).value_or(kIdCancel);
}

namespace {

TDialogDriver* g_driver = nullptr;

TQtDialogDriver& QtDriver()
{
    // A function-local static, built on the first call that finds no driver installed.
    static TQtDialogDriver driver;
    return driver;
}

}  // namespace

TDialogDriver& DialogDriver() { return g_driver ? *g_driver : QtDriver(); }

int TCancellingDialogs::MessageBox(const std::string&, const std::string&, uint32_t flags, void*)
{
    // The low four bits pick the button set: kMbOk with kMbIconError (0x10) has low bits 0 and
    // answers kIdOk, while kMbYesNo (0x4) answers kIdCancel.
    return (flags & 0x0Fu) == kMbOk ? kIdOk : kIdCancel;
}

void SetDialogDriver(TDialogDriver* driver) { g_driver = driver; }

int MessageBox(const std::string& text, const std::string& caption, uint32_t flags, void* owner)
{
    return DialogDriver().MessageBox(text, caption, flags, owner);
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue)
{
    // The value starts as the default so the driver can show it; on cancel the default is
    // returned.
    std::string value = defaultValue;
    if (DialogDriver().InputQuery(caption, prompt, value))
        return value;
    return defaultValue;
}

}  // namespace ui
