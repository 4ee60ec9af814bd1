#pragma once
// Keeping the machine awake while long work runs: an inhibition of sleep and the screen
// saver, held through whatever the desktop offers and released when the work ends. No
// system setting is changed. The window layer installs the inhibitor that talks to the
// desktop; without one, nothing is held.
#include <string>

namespace utility {

class TSleepInhibitor {
public:
    virtual ~TSleepInhibitor() = default;
    // Asks the desktop to keep the display and the system awake; false when nothing took it.
    virtual bool Inhibit(const std::string& reason) = 0;
    // Gives back what Inhibit took. Never raises.
    virtual void Release() = 0;
};

// Installs the inhibitor (not owned); nullptr installs none. An inhibition held by the
// previous one is released first.
void SetSleepInhibitor(TSleepInhibitor* inhibitor);

// Long work runs inside a span: KeepAwake calls made while one lives take the inhibition
// once, and the end of the outermost span releases it.
class TAwakeSpan {
public:
    TAwakeSpan();
    ~TAwakeSpan();
    TAwakeSpan(const TAwakeSpan&) = delete;
    TAwakeSpan& operator=(const TAwakeSpan&) = delete;
};

// Called while long work goes on: inside a span it takes the inhibition when none is held
// yet; outside one it does nothing, so no inhibition outlives the work.
void KeepAwake();
// True while an inhibition is held.
bool KeepingAwake();

}  // namespace utility
