// A button's states: the records of the state shown become its children.
#include <algorithm>

#include "flash/display/timeline_executor.h"
#include "flash/movie/button_parser.h"

namespace flash {

namespace {

// Only Over and Down have their own flags; any other state value reads the record's up flag.
bool InState(const ButtonRecord& r, uint8_t state) {
    switch (state) {
    case button_state::Over: return r.over;
    case button_state::Down: return r.down;
    default: return r.up;
    }
}

}  // namespace

void TimelineExecutor::SetButtonState(DisplayObject& button, const std::string& path, int nesting, uint8_t state) {
    // Asking for the state already shown does nothing, not even the showButtonState hook.
    if (button.buttonState == state) return;
    // Buttons whose states are script objects (timeline or script made) show those.
    if (showButtonState && showButtonState(button, state)) return;
    const Character* c = button.MovieOr(movie_).Find(button.characterId);
    const auto* sprite = c ? std::get_if<SpriteCharacter>(c) : nullptr;
    // Only a sprite character marked as a button has records; for anything else buttonState stays
    // as it was.
    if (!sprite || !sprite->button) return;
    button.buttonState = state;
    ResetBudget();
    std::vector<PlaceCommand> wanted;
    for (const ButtonRecord& r : sprite->buttonRecords)
        if (InState(r, state)) wanted.push_back(ButtonPlacement(r));
    // A child is kept only when some wanted record has both its depth and its character id.
    auto keeps = [&](const DisplayObject& child) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const PlaceCommand& p) {
            return p.depth == child.depth && p.characterId == child.characterId;
        });
    };
    // Depths are collected first because Remove changes children while the loop would still walk
    // it. Children made by scripts are never removed.
    std::vector<int32_t> gone;
    for (const DisplayObject& child : button.children)
        if (!child.createdByScript && !keeps(child)) gone.push_back(child.depth);
    for (int32_t depth : gone) Remove(button, path, depth);
    for (PlaceCommand& p : wanted) {
        // A child still at that depth after removal is one that was kept, so its placement is
        // marked as a move.
        p.move = button.ChildAt(p.depth) != nullptr;
        Place(button, path, p, nesting, false);
    }
}

// Always placed as new. Returns whatever sits at the record's depth afterwards, which is null if
// nothing was placed there.
DisplayObject* TimelineExecutor::PlaceButtonRecord(DisplayObject& holder, const std::string& path,
                                                  const ButtonRecord& record, int nesting) {
    ResetBudget();
    PlaceCommand p = ButtonPlacement(record);
    p.move = false;
    Place(holder, path, p, nesting, false);
    return holder.ChildAt(p.depth);
}

}  // namespace flash
