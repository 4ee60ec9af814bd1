#pragma once
// The mouse and keys as the player hears them from its window: each event moves buttons
// through their states (up, over, down, as the reference player's button state machine
// does) and tells the script machine which transitions happened. What the pointer and keys
// did last is kept in the stage state, so snapshots carry it.
#include <bitset>
#include <cstdint>
#include <string>

namespace flash {

class Movie;
class TimelineExecutor;
struct DisplayObject;
struct StageState;

struct InputEvent {
    enum Kind : uint8_t { MouseMove, MouseDown, MouseUp, KeyDown, KeyUp };
    Kind kind = MouseMove;
    double x = 0, y = 0;    // mouse events: the stage point, twips
    uint16_t keyCode = 0;   // key events: the reference player's key code (65 for A, 37 for left)
    uint32_t charCode = 0;  // the character the key types (97 for a), 0 for none
};

// The states a button shows.
namespace button_state {
enum : uint8_t { Up = 0, Over = 1, Down = 2 };
}

struct PointerState {
    double x = 0, y = 0;  // where the mouse was last, stage twips
    bool down = false;
    uint32_t hover = 0;    // serial of the object the mouse is over (taking the mouse), 0 none
    uint32_t pressed = 0;  // serial of the object a press went to while the button is held
    std::bitset<256> keys;  // key codes held
    uint16_t lastKey = 0;
    uint32_t lastChar = 0;
};

// What the script machine says about objects and hears of transitions.
class PointerHandlers {
public:
    // Whether a clip or button takes the mouse as a button does (enabled, with handlers).
    virtual bool TakesPointer(const DisplayObject& object, const std::string& path) = 0;
    // The object went through a transition (button_transition); its new state already shows.
    virtual void Transition(const DisplayObject& object, const std::string& path, uint16_t transition) = 0;
    // Whether the point (in the object's parent's space) is in the area where the object
    // takes the mouse; by default its own shape, a button's hit state.
    virtual bool HitsArea(const Movie& movie, const DisplayObject& object, double x, double y, int nesting);

protected:
    ~PointerHandlers() = default;
};

// One mouse event: the pointer state follows it and buttons change state. handlers may be
// null (a movie without scripts: buttons only). Key events only update the held keys.
void TrackPointer(const Movie& movie, StageState& state, TimelineExecutor& timeline, const InputEvent& event,
                  PointerHandlers* handlers);

// The object with serial below root, with its target path and nesting; null when gone.
DisplayObject* FindBySerial(DisplayObject& root, uint32_t serial, std::string* path = nullptr, int* nesting = nullptr,
                            int maxNesting = 256);

}  // namespace flash
