// MouseEvent and KeyboardEvent: what the mouse and keys tell listeners. A mouse event's
// stage position follows its local one through its target's place on the stage.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/stage_binding.h"
#include "flash/avm2/stage/stage_input.h"
#include "flash/display/hit_test.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Resolves self to the EventObject whose type, bubbles and cancelable fields Init and the clone
// methods read and write directly; every other event field is a named property reached through
// m.Get and m.Set.
EventObject* Self(Machine& m, const Value& self) { return m.This<EventObject>(self, "Event"); }

// Initial-value factories for the Variable members registered below: Zero gives the Number 0 of
// localX and localY, NoInt a uint 0 for the key codes, and Null, False and True the starting
// values of object and flag fields.
Value Zero(Machine&) { return Value::Number(0); }
Value NoInt(Machine&) { return Value::UInt(0); }
Value False(Machine&) { return Value::Bool(false); }
Value Null(Machine&) { return Value::Null(); }
Value True(Machine&) { return Value::Bool(true); }

void Init(Machine& m, const Value& self, Args args, bool bubblesByDefault) {
    EventObject* e = Self(m, self);
    // With no arguments the type becomes the machine's empty name string; any other first argument
    // is converted with ToString.
    e->type = args.size() ? Value::Str(m.ToString(args[0])) : Value::Str(m.names().empty);
    // The default applies only when fewer than two arguments came; an explicit undefined goes
    // through ToBoolean and gives false.
    e->bubbles = args.size() > 1 ? Machine::ToBoolean(args[1]) : bubblesByDefault;
    e->cancelable = Machine::ToBoolean(args[2]);
}

// MouseEvent(type, bubbles = true, cancelable = false, localX, localY, relatedObject,
// ctrlKey, altKey, shiftKey, buttonDown, delta)
Value ConstructMouse(Machine& m, const Value& self, Args args) {
    // localX and localY are always set, to 0 when absent; each later field is set only when its
    // argument was passed, so otherwise it keeps the initial value registered for it below.
    Init(m, self, args, true);
    m.Set(self, "localX", Value::Number(args.size() > 3 ? m.ToNumber(args[3]) : 0));
    m.Set(self, "localY", Value::Number(args.size() > 4 ? m.ToNumber(args[4]) : 0));
    if (args.size() > 5) m.Set(self, "relatedObject", args[5]);
    // Arguments 6 to 9 map in order onto these flags, so a call with seven arguments sets only
    // ctrlKey and leaves altKey, shiftKey and buttonDown at their registered false.
    static const char* const kFlags[] = {"ctrlKey", "altKey", "shiftKey", "buttonDown"};
    for (size_t i = 0; i < 4; ++i)
        if (args.size() > 6 + i) m.Set(self, kFlags[i], Value::Bool(Machine::ToBoolean(args[6 + i])));
    // The eleventh argument is truncated to a 32-bit int, so a delta of 2.7 is stored as 2.
    if (args.size() > 10) m.Set(self, "delta", Value::Int(m.ToInt32(args[10])));
    return Value();
}

// stageX and stageY: the local point through the target's transforms; without a target
// on the stage, the local point itself.
double StagePoint(Machine& m, const Value& self, bool vertical) {
    EventObject* e = Self(m, self);
    // The local point is scaled by 20 before the transform and divided by 20 after, so the
    // matrix's tx and ty apply in those twentieth units: localX 5 with an identity matrix and tx
    // 200 gives 100, then 300, then 15.
    double x = m.ToNumber(m.Get(self, "localX")) * 20, y = m.ToNumber(m.Get(self, "localY")) * 20;
    // Only a target that is a display object is transformed; no target, or any other kind of
    // object, leaves the local point as the result.
    auto* target = e->target.IsObject() ? dynamic_cast<DisplayObjectObject*>(e->target.AsObject()) : nullptr;
    if (target) {
        flash::Matrix toStage = ToStageOf(StageBinding::Of(m), target);
        double sx = toStage.a * x + toStage.c * y + toStage.tx, sy = toStage.b * x + toStage.d * y + toStage.ty;
        x = sx;
        y = sy;
    }
    return (vertical ? y : x) / 20;
}
// Each getter runs StagePoint on its own, reading localX, localY and the target's matrix afresh at
// the time it is read.
Value StageX(Machine& m, const Value& self, Args) { return Value::Number(StagePoint(m, self, false)); }
Value StageY(Machine& m, const Value& self, Args) { return Value::Number(StagePoint(m, self, true)); }
// Does nothing and returns undefined; it backs hide, show, updateAfterEvent and hideBuiltInItems
// below.
Value Ignore(Machine&, const Value&, Args) { return Value(); }

// Constructs the event's own class with the eleven constructor arguments in constructor order, so
// a subclass's constructor receives them too; target and eventPhase are not among them and are not
// carried over.
Value CloneMouse(Machine& m, const Value& self, Args) {
    EventObject* e = Self(m, self);
    Value args[11] = {e->type,
                      Value::Bool(e->bubbles),
                      Value::Bool(e->cancelable),
                      m.Get(self, "localX"),
                      m.Get(self, "localY"),
                      m.Get(self, "relatedObject"),
                      m.Get(self, "ctrlKey"),
                      m.Get(self, "altKey"),
                      m.Get(self, "shiftKey"),
                      m.Get(self, "buttonDown"),
                      m.Get(self, "delta")};
    return m.Construct(Value::Obj(e->classObject()), Args(args, 11));
}

// The class name comes first and the property names follow, in the order they are handed to
// formatToString.
Value MouseToString(Machine& m, const Value& self, Args) {
    Value args[] = {Ascii(m, "MouseEvent"), Ascii(m, "type"),     Ascii(m, "bubbles"),  Ascii(m, "cancelable"),
                    Ascii(m, "eventPhase"), Ascii(m, "localX"),   Ascii(m, "localY"),   Ascii(m, "stageX"),
                    Ascii(m, "stageY"),     Ascii(m, "relatedObject"), Ascii(m, "ctrlKey"), Ascii(m, "altKey"),
                    Ascii(m, "shiftKey"),   Ascii(m, "buttonDown"), Ascii(m, "delta")};
    return m.CallMethod(self, "formatToString", Args(args, std::size(args)));
}

// KeyboardEvent(type, bubbles = true, cancelable = false, charCode, keyCode, keyLocation,
// ctrlKey, altKey, shiftKey)
Value ConstructKeyboard(Machine& m, const Value& self, Args args) {
    // Unlike the mouse flags, the three codes are always set, to uint 0 when absent; ToUint32
    // wraps negative values, so a keyCode of -1 is stored as 4294967295.
    Init(m, self, args, true);
    m.Set(self, "charCode", Value::UInt(args.size() > 3 ? m.ToUint32(args[3]) : 0));
    m.Set(self, "keyCode", Value::UInt(args.size() > 4 ? m.ToUint32(args[4]) : 0));
    m.Set(self, "keyLocation", Value::UInt(args.size() > 5 ? m.ToUint32(args[5]) : 0));
    // Arguments 6 to 8 map in order onto these flags; any not passed stay at their registered
    // false.
    static const char* const kFlags[] = {"ctrlKey", "altKey", "shiftKey"};
    for (size_t i = 0; i < 3; ++i)
        if (args.size() > 6 + i) m.Set(self, kFlags[i], Value::Bool(Machine::ToBoolean(args[6 + i])));
    return Value();
}

// Same scheme as CloneMouse, with the nine keyboard constructor arguments in order.
Value CloneKeyboard(Machine& m, const Value& self, Args) {
    EventObject* e = Self(m, self);
    Value args[9] = {e->type, Value::Bool(e->bubbles), Value::Bool(e->cancelable), m.Get(self, "charCode"),
                     m.Get(self, "keyCode"), m.Get(self, "keyLocation"), m.Get(self, "ctrlKey"),
                     m.Get(self, "altKey"), m.Get(self, "shiftKey")};
    return m.Construct(Value::Obj(e->classObject()), Args(args, 9));
}

// FocusEvent(type, bubbles = true, cancelable = false, relatedObject, shiftKey, keyCode)
Value ConstructFocus(Machine& m, const Value& self, Args args) {
    // relatedObject is stored as given, with no conversion here, while shiftKey goes through
    // ToBoolean and keyCode through ToUint32.
    Init(m, self, args, true);
    if (args.size() > 3) m.Set(self, "relatedObject", args[3]);
    if (args.size() > 4) m.Set(self, "shiftKey", Value::Bool(Machine::ToBoolean(args[4])));
    if (args.size() > 5) m.Set(self, "keyCode", Value::UInt(m.ToUint32(args[5])));
    return Value();
}

// Rebuilds the event from its own class with the six focus constructor arguments in order.
Value CloneFocus(Machine& m, const Value& self, Args) {
    EventObject* e = Self(m, self);
    Value args[6] = {e->type, Value::Bool(e->bubbles), Value::Bool(e->cancelable), m.Get(self, "relatedObject"),
                     m.Get(self, "shiftKey"), m.Get(self, "keyCode")};
    return m.Construct(Value::Obj(e->classObject()), Args(args, 6));
}

Value FocusToString(Machine& m, const Value& self, Args) {
    Value args[] = {Ascii(m, "FocusEvent"), Ascii(m, "type"),          Ascii(m, "bubbles"),
                    Ascii(m, "cancelable"), Ascii(m, "eventPhase"),    Ascii(m, "relatedObject"),
                    Ascii(m, "shiftKey"),   Ascii(m, "keyCode")};
    return m.CallMethod(self, "formatToString", Args(args, std::size(args)));
}

Value KeyboardToString(Machine& m, const Value& self, Args) {
    Value args[] = {Ascii(m, "KeyboardEvent"), Ascii(m, "type"),     Ascii(m, "bubbles"),
                    Ascii(m, "cancelable"),    Ascii(m, "eventPhase"), Ascii(m, "charCode"),
                    Ascii(m, "keyCode"),       Ascii(m, "keyLocation"), Ascii(m, "ctrlKey"),
                    Ascii(m, "altKey"),        Ascii(m, "shiftKey")};
    return m.CallMethod(self, "formatToString", Args(args, std::size(args)));
}

// Pairs a static constant's name with the event type string it holds; since is the movie version
// handed to Since when the constant is registered.
struct TypeName {
    const char* name;
    const char* value;
    uint8_t since = 0;  // the first movie version that has it
};
// Entries without a third value keep since 0; those with 15 pass 15 to Since when AddTypes
// registers them.
constexpr TypeName kMouseTypes[] = {
    {"CLICK", "click"},           {"DOUBLE_CLICK", "doubleClick"}, {"MOUSE_DOWN", "mouseDown"},
    {"MOUSE_MOVE", "mouseMove"},  {"MOUSE_OUT", "mouseOut"},       {"MOUSE_OVER", "mouseOver"},
    {"MOUSE_UP", "mouseUp"},      {"MOUSE_WHEEL", "mouseWheel"},   {"ROLL_OUT", "rollOut"},
    {"ROLL_OVER", "rollOver"},    {"MIDDLE_CLICK", "middleClick", 15},
    {"MIDDLE_MOUSE_DOWN", "middleMouseDown", 15}, {"MIDDLE_MOUSE_UP", "middleMouseUp", 15},
    {"RIGHT_CLICK", "rightClick", 15}, {"RIGHT_MOUSE_DOWN", "rightMouseDown", 15},
    {"RIGHT_MOUSE_UP", "rightMouseUp", 15}, {"CONTEXT_MENU", "contextMenu", 15}, {"RELEASE_OUTSIDE", "releaseOutside"},
};
constexpr TypeName kKeyTypes[] = {{"KEY_DOWN", "keyDown"}, {"KEY_UP", "keyUp"}};
constexpr TypeName kFocusTypes[] = {{"FOCUS_IN", "focusIn"},
                                    {"FOCUS_OUT", "focusOut"},
                                    {"KEY_FOCUS_CHANGE", "keyFocusChange"},
                                    {"MOUSE_FOCUS_CHANGE", "mouseFocusChange"}};

// Instantiated once per list and index, so each constant gets its own value function that builds
// its type string from the list entry on each call.
template <const TypeName* List, size_t I>
Value TypeValue(Machine& m) {
    return Value::Str(m.Str(List[I].value));
}

// The fold pushes one constant per index in list order; each caller passes make_index_sequence of
// the list's size, so every entry is added, after the members already in the vector.
template <const TypeName* List, size_t... I>
void AddTypes(std::vector<NativeMember>& members, std::index_sequence<I...>) {
    (members.push_back(Since(Constant(List[I].name, TypeValue<List, I>), List[I].since)), ...);
}

}  // namespace

// ContextMenuItem(caption, separatorBefore = false, enabled = true, visible = true)
static Value ConstructMenuItem(Machine& m, const Value& self, Args args) {
    m.Set(self, "caption", Value::Str(m.ToString(args[0])));
    m.Set(self, "separatorBefore", Value::Bool(Machine::ToBoolean(args[1])));
    // enabled and visible fall back to true only when fewer arguments came; an explicit undefined
    // gives false through ToBoolean.
    m.Set(self, "enabled", Value::Bool(args.size() > 2 ? Machine::ToBoolean(args[2]) : true));
    m.Set(self, "visible", Value::Bool(args.size() > 3 ? Machine::ToBoolean(args[3]) : true));
    return Value();
}

AVM2_NATIVES(input_event_classes) {
    // flash.ui.Mouse: the pointer belongs to the preview window, so hiding it and choosing
    // its cursor change nothing.
    NativeClass pointer;
    pointer.qname = "flash.ui::Mouse";
    // Every member below is static, so scripts use the class itself; both support getters report
    // true.
    pointer.flags = kFinal | kAbstract;
    pointer.members = {
        Method("hide", Ignore, 0, kStatic),
        Method("show", Ignore, 0, kStatic),
        Variable("cursor", [](Machine& m) { return Ascii(m, "auto"); }, BuiltinType::String, kStatic),
        Getter("supportsCursor", [](Machine&, const Value&, Args) { return Value::Bool(true); }, kStatic),
        Getter("supportsNativeCursor", [](Machine&, const Value&, Args) { return Value::Bool(true); }, kStatic),
    };
    registry.Add(std::move(pointer));
    // The preview shows no context menu; movies still build theirs.
    NativeClass menu;
    menu.qname = "flash.ui::ContextMenu";
    menu.base = "flash.events::EventDispatcher";
    menu.flags = kFinal;
    menu.members = {
        Variable("customItems", [](Machine& m) { return Value::Obj(m.NewArray().get()); }),
        Variable("builtInItems", Null),
        Method("hideBuiltInItems", Ignore),
    };
    registry.Add(std::move(menu));
    NativeClass item;
    item.qname = "flash.ui::ContextMenuItem";
    item.base = "flash.events::EventDispatcher";
    item.flags = kFinal;
    item.construct = ConstructMenuItem;
    item.length = 4;
    item.members = {
        Variable("caption", [](Machine& m) { return Ascii(m, ""); }, BuiltinType::String),
        Variable("separatorBefore", False, BuiltinType::Boolean),
        Variable("enabled", True, BuiltinType::Boolean),
        Variable("visible", True, BuiltinType::Boolean),
    };
    registry.Add(std::move(item));
    NativeClass mouse;
    mouse.qname = "flash.events::MouseEvent";
    // One entry per constructor argument in ConstructMouse's order; all but the first are marked
    // optional with =, matching length 1 below.
    mouse.constructorParams = "String,Boolean=,Boolean=,Number=,Number=,flash.display::InteractiveObject=,Boolean=,Boolean=,Boolean=,Boolean=,int=";
    mouse.base = "flash.events::Event";
    mouse.construct = ConstructMouse;
    mouse.length = 1;
    // commandKey, controlKey and clickCount pass kDesktopOnly to Since and are never set by the
    // constructor, so they keep false and 0; stageX and stageY are getters computed by StagePoint
    // rather than stored fields.
    mouse.members = {
        Variable("localX", Zero, BuiltinType::Number, kDeclaredAccessor),
        Variable("localY", Zero, BuiltinType::Number, kDeclaredAccessor),
        Returns(Variable("relatedObject", Null, BuiltinType::Any, kDeclaredAccessor), "flash.display::InteractiveObject"),
        Variable("ctrlKey", False, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("altKey", False, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("shiftKey", False, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("buttonDown", False, BuiltinType::Boolean, kDeclaredAccessor),
        Since(Variable("commandKey", False, BuiltinType::Boolean), kDesktopOnly),
        Since(Variable("controlKey", False, BuiltinType::Boolean), kDesktopOnly),
        Since(Variable("clickCount", [](Machine&) { return Value::Int(0); }, BuiltinType::Int), kDesktopOnly),
        Variable("delta", [](Machine&) { return Value::Int(0); }, BuiltinType::Int, kDeclaredAccessor),
        Variable("isRelatedObjectInaccessible", False, BuiltinType::Boolean, kDeclaredAccessor),
        Returns(Getter("stageX", StageX), "Number"),
        Returns(Getter("stageY", StageY), "Number"),
        Declared(Method("updateAfterEvent", Ignore), "void", ""),
        Declared(Method("clone", CloneMouse), "flash.events::Event", ""),
        Declared(Method("toString", MouseToString), "String", ""),
    };
    AddTypes<kMouseTypes>(mouse.members, std::make_index_sequence<std::size(kMouseTypes)>{});
    registry.Add(std::move(mouse));

    NativeClass key;
    key.qname = "flash.events::KeyboardEvent";
    // Nine entries, matching ConstructKeyboard's arguments and the nine values CloneKeyboard
    // passes back.
    key.constructorParams = "String,Boolean=,Boolean=,uint=,uint=,uint=,Boolean=,Boolean=,Boolean=";
    key.base = "flash.events::Event";
    key.construct = ConstructKeyboard;
    key.length = 1;
    key.members = {
        Variable("charCode", NoInt, BuiltinType::UInt, kDeclaredAccessor),
        Variable("keyCode", NoInt, BuiltinType::UInt, kDeclaredAccessor),
        Variable("keyLocation", NoInt, BuiltinType::UInt, kDeclaredAccessor),
        Variable("ctrlKey", False, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("altKey", False, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("shiftKey", False, BuiltinType::Boolean, kDeclaredAccessor),
        Since(Variable("commandKey", False, BuiltinType::Boolean), kDesktopOnly),
        Since(Variable("controlKey", False, BuiltinType::Boolean), kDesktopOnly),
        Declared(Method("updateAfterEvent", Ignore), "void", ""),
        Declared(Method("clone", CloneKeyboard), "flash.events::Event", ""),
        Declared(Method("toString", KeyboardToString), "String", ""),
    };
    AddTypes<kKeyTypes>(key.members, std::make_index_sequence<std::size(kKeyTypes)>{});
    registry.Add(std::move(key));

    NativeClass focus;
    focus.qname = "flash.events::FocusEvent";
    // Six entries, in the order ConstructFocus reads them and CloneFocus passes them back.
    focus.constructorParams = "String,Boolean=,Boolean=,flash.display::InteractiveObject=,Boolean=,uint=";
    focus.base = "flash.events::Event";
    focus.construct = ConstructFocus;
    focus.length = 1;
    // direction, desktop only, starts as "none" and is not set by the constructor.
    focus.members = {
        Returns(Variable("relatedObject", Null, BuiltinType::Any, kDeclaredAccessor), "flash.display::InteractiveObject"),
        Variable("shiftKey", False, BuiltinType::Boolean, kDeclaredAccessor),
        Variable("keyCode", NoInt, BuiltinType::UInt, kDeclaredAccessor),
        Since(Variable("direction", [](Machine& m) { return Ascii(m, "none"); }, BuiltinType::String), kDesktopOnly),
        Variable("isRelatedObjectInaccessible", False, BuiltinType::Boolean, kDeclaredAccessor),
        Declared(Method("clone", CloneFocus), "flash.events::Event", ""),
        Declared(Method("toString", FocusToString), "String", ""),
    };
    AddTypes<kFocusTypes>(focus.members, std::make_index_sequence<std::size(kFocusTypes)>{});
    registry.Add(std::move(focus));
}

}  // namespace flash::avm2
