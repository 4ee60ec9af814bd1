#include "utility/keep_awake.h"

namespace utility {

namespace {

// Everything here runs on the window's thread, as the long work does.
TSleepInhibitor* gInhibitor = nullptr;
int gSpans = 0;
bool gHeld = false;
bool gAsked = false;  // asked once per span, so a desktop that refuses is not asked per entry

void ReleaseHeld()
{
    if (gHeld && gInhibitor)
        gInhibitor->Release();
    gHeld = false;
}

}  // namespace

void SetSleepInhibitor(TSleepInhibitor* inhibitor)
{
    ReleaseHeld();
    gInhibitor = inhibitor;
    gAsked = false;
}

TAwakeSpan::TAwakeSpan() { ++gSpans; }

TAwakeSpan::~TAwakeSpan()
{
    if (--gSpans > 0)
        return;
    ReleaseHeld();
    gAsked = false;
}

void KeepAwake()
{
    if (gSpans == 0 || gHeld || gAsked || !gInhibitor)
        return;
    gAsked = true;
    gHeld = gInhibitor->Inhibit("正在处理");
}

bool KeepingAwake() { return gHeld; }

}  // namespace utility
