/*
 * Turns mouse and key events into button transitions. Each move finds the topmost object under the
 * pointer that takes it, compares that with the hovered and pressed objects kept in the stage's
 * PointerState, and fires the matching transition. Objects are kept by serial and found again
 * before each transition, so one removed meanwhile is skipped. Without PointerHandlers only
 * buttons take the pointer and HitsObject judges them; with handlers, the handlers choose which
 * objects take it, judge their area and hear each transition. Key events only record held keys and
 * the last key and character.
 */
#include "flash/display/pointer_input.h"

#include "flash/display/hit_test.h"
#include "flash/display/stage_state.h"
#include "flash/display/timeline_executor.h"
#include "flash/movie/movie.h"

namespace flash {
namespace {

namespace bt = button_transition;

// The object found under the pointer; serial 0 means none.
struct Target {
    uint32_t serial = 0;
    std::string path;
    int nesting = 0;
};

class PointerTracker {
public:
    // p_ refers into state, so every change stays in the stage between events.
    PointerTracker(const Movie& movie, StageState& state, TimelineExecutor& timeline, PointerHandlers* handlers)
        : movie_(movie), state_(state), timeline_(timeline), handlers_(handlers), p_(state.pointer) {}

    void Handle(const InputEvent& e) {
        switch (e.kind) {
        case InputEvent::MouseMove:
            Move(e.x, e.y);
            break;
        case InputEvent::MouseDown: {
            // Moving first makes hover current for this position; the press goes to whatever is
            // hovered, or nowhere.
            Move(e.x, e.y);
            p_.down = true;
            if (p_.hover) {
                p_.pressed = p_.hover;
                Go(p_.pressed, bt::OverUpToOverDown, button_state::Down);
            }
            break;
        }
        case InputEvent::MouseUp: {
            // The release is judged against the hover left by the previous move, and Move updates
            // hover only afterward.
            p_.x = e.x;
            p_.y = e.y;
            p_.down = false;
            if (uint32_t pressed = p_.pressed) {
                p_.pressed = 0;
                if (p_.hover == pressed) {
                    Go(pressed, bt::OverDownToOverUp, button_state::Over);
                } else {
                    Go(pressed, bt::OutDownToIdle, button_state::Up);
                }
            }
            Move(e.x, e.y);
            break;
        }
        case InputEvent::KeyDown:
            // Key codes beyond the bitset's size are not marked as held but are still recorded as
            // the last key.
            if (e.keyCode < p_.keys.size()) p_.keys.set(e.keyCode);
            p_.lastKey = e.keyCode;
            p_.lastChar = e.charCode;
            break;
        case InputEvent::KeyUp:
            if (e.keyCode < p_.keys.size()) p_.keys.reset(e.keyCode);
            p_.lastKey = e.keyCode;
            p_.lastChar = e.charCode;
            break;
        }
    }

private:
    void Move(double x, double y) {
        p_.x = x;
        p_.y = y;
        Target under = Find();
        if (p_.pressed) {
            // While a press is held only the pressed object hears the mouse leave and come back,
            // and menu buttons take the press as it passes over them.
            bool inside = under.serial == p_.pressed;
            bool wasInside = p_.hover == p_.pressed;
            // Only a change in inside fires a transition; movement within or outside the pressed
            // object does nothing.
            if (inside != wasInside) {
                p_.hover = inside ? p_.pressed : 0;
                if (inside) Go(p_.pressed, bt::OutDownToOverDown, button_state::Down);
                else Go(p_.pressed, TrackAsMenu(p_.pressed) ? bt::OverDownToIdle : bt::OverDownToOutDown,
                        TrackAsMenu(p_.pressed) ? button_state::Up : button_state::Over);
                // A menu button gives up the press when the pointer leaves, so the next move takes
                // the p_.down branch below.
                if (!inside && TrackAsMenu(p_.pressed)) p_.pressed = 0;
            }
            return;
        }
        if (p_.down) {
            // A press held from elsewhere: menu buttons light up under it.
            if (under.serial != p_.hover) {
                if (p_.hover) Go(p_.hover, bt::OverDownToIdle, button_state::Up);
                p_.hover = 0;
                if (under.serial && TrackAsMenu(under.serial)) {
                    p_.hover = p_.pressed = under.serial;
                    Go(under.serial, bt::IdleToOverDown, button_state::Down);
                }
            }
            return;
        }
        // With no press, a transition fires only when the hovered object changes, the old one
        // leaving before the new one enters.
        if (under.serial == p_.hover) return;
        if (uint32_t old = p_.hover) {
            p_.hover = 0;
            Go(old, bt::OverUpToIdle, button_state::Up);
        }
        if (under.serial) {
            p_.hover = under.serial;
            Go(under.serial, bt::IdleToOverUp, button_state::Over);
        }
    }

    bool TrackAsMenu(uint32_t serial) {
        DisplayObject* o = FindBySerial(state_.root, serial, nullptr, nullptr, movie_.limits.maxNesting);
        if (!o) return false;
        const Character* c = o->MovieOr(movie_).Find(o->characterId);
        const auto* sprite = c ? std::get_if<SpriteCharacter>(c) : nullptr;
        return sprite && sprite->button && sprite->trackAsMenu;
    }

    // The transition on the object (when it is still there), its state shown first.
    void Go(uint32_t serial, uint16_t transition, uint8_t buttonState) {
        std::string path;
        int nesting = 0;
        // Path and nesting are rebuilt from the live tree, because the object may have moved or
        // gone since it was found.
        DisplayObject* o = FindBySerial(state_.root, serial, &path, &nesting, movie_.limits.maxNesting);
        if (!o) return;
        timeline_.SetButtonState(*o, path, nesting, buttonState);
        if (handlers_) handlers_->Transition(*o, path, transition);
    }

    Target Find() {
        Target found;
        // Starts at the root with the point in stage twips; the root's own matrix is not applied.
        Walk(state_.root, "_level0", 0, p_.x, p_.y, found);
        return found;
    }

    // Topmost first. The point is in clip's own space.
    bool Walk(const DisplayObject& clip, const std::string& path, int nesting, double x, double y, Target& found) {
        if (nesting > movie_.limits.maxNesting) return false;
        const std::vector<DisplayObject>& list = clip.children;
        // Goes from the last child to the first, so later children, which are drawn on top, win.
        for (size_t i = list.size(); i-- > 0;) {
            const DisplayObject& child = list[i];
            // Only visible, unmasking clip children are candidates; other kinds never take the
            // pointer or lead deeper.
            if (!child.visible || child.isMask || child.clipDepth || !child.isClip) continue;
            if (!UnderMasks(clip, i, x, y, nesting)) continue;
            std::string childPath = ChildPath(path, child.name);
            const bool button = IsButton(movie_, child);
            const bool takes = handlers_ ? handlers_->TakesPointer(child, childPath) : button;
            if (takes) {
                if (handlers_ ? handlers_->HitsArea(movie_, child, x, y, nesting + 1)
                              : HitsObject(movie_, child, x, y, nesting + 1)) {
                    found = {child.serial, childPath, nesting + 1};
                    return true;
                }
                // A taker that misses ends that branch, and its children are not searched apart
                // from it.
                continue;
            }
            // A button that the handlers turned down is not entered either.
            if (button) continue;
            double cx = x, cy = y;
            // Otherwise the point is carried into the child's space, clipped and shifted by its
            // scroll window as in HitsContent, and the search recurses.
            if (!InvertPoint(child.matrix, cx, cy)) continue;
            if (child.scrollRect) {
                const ScrollRect& r = *child.scrollRect;
                if (cx < 0 || cy < 0 || cx > r.width || cy > r.height) continue;
                cx += r.x;
                cy += r.y;
            }
            if (Walk(child, childPath, nesting + 1, cx, cy, found)) return true;
        }
        return false;
    }

    // Whether the masks over child i of clip (by clip depth) take the point.
    bool UnderMasks(const DisplayObject& clip, size_t i, double x, double y, int nesting) {
        const int32_t depth = clip.children[i].depth;
        // Every earlier mask whose range (depth, clipDepth] holds the child must be hit: a mask at
        // depth 2 with clipDepth 6 covers depths 3 to 6.
        for (size_t j = 0; j < i; ++j) {
            const DisplayObject& mask = clip.children[j];
            if (mask.clipDepth && depth > mask.depth && depth <= mask.clipDepth) {
                if (!HitsContent(movie_, mask, x, y, nesting + 1)) return false;
            }
        }
        return true;
    }

    const Movie& movie_;
    StageState& state_;
    TimelineExecutor& timeline_;
    PointerHandlers* handlers_;
    PointerState& p_;
};

}  // namespace

bool PointerHandlers::HitsArea(const Movie& movie, const DisplayObject& object, double x, double y, int nesting) {
    return HitsObject(movie, object, x, y, nesting);
}

void TrackPointer(const Movie& movie, StageState& state, TimelineExecutor& timeline, const InputEvent& event,
                  PointerHandlers* handlers) {
    PointerTracker(movie, state, timeline, handlers).Handle(event);
}

DisplayObject* FindBySerial(DisplayObject& root, uint32_t serial, std::string* path, int* nesting, int maxNesting) {
    struct Search {
        uint32_t serial;
        int maxNesting;
        std::vector<const DisplayObject*> trail;
        // Depth-first search; trail holds the ancestors of the node being visited, root first, so
        // on success it is the chain above the found object.
        DisplayObject* Visit(DisplayObject& o, int depth) {
            if (o.serial == serial) return &o;
            // Nodes at maxNesting are checked but not entered.
            if (depth >= maxNesting) return nullptr;
            trail.push_back(&o);
            for (DisplayObject& child : o.children)
                if (DisplayObject* found = Visit(child, depth + 1)) return found;
            trail.pop_back();
            return nullptr;
        }
    } search{serial, maxNesting, {}};
    // Serial 0 stands for no object in hover and pressed, so it finds nothing.
    if (serial == 0) return nullptr;
    DisplayObject* found = search.Visit(root, 0);
    if (!found) return nullptr;
    if (path) {
        *path = "_level0";
        // trail[0] is the root, already named _level0. An object found under root, a, b gets
        // _level0 plus a, then b, and nesting 2.
        for (size_t i = 1; i < search.trail.size(); ++i) *path = ChildPath(*path, search.trail[i]->name);
        if (found != &root) *path = ChildPath(*path, found->name);
    }
    if (nesting) *nesting = static_cast<int>(search.trail.size());
    return found;
}

}  // namespace flash
