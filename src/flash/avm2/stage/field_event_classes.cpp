// Events the player declares but seldom raises itself (devices, DRM, stage video, status,
// synchronisation ...): each carries named fields its constructor fills in order, and
// clones and prints itself with them. Described by a table rather than by hand, so that
// reflection sees the same declared types the reference shows.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flash/avm2/stage/constant_members.h"
#include "flash/avm2/stage/stage_binding.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Bits for FieldEvent::methods, or-ed together in the table. Registration declares clone, toString
// and updateAfterEvent only for the bits that are set, so a row with 0 declares none of the three
// itself.
enum : uint8_t { kClone = 1, kToString = 2, kUpdateAfterEvent = 4 };

// One row of the table below. Registration turns each row into a NativeClass. Each row that has a
// base also gets an EventInfo, which the shared Construct, Clone and ToString read back at run
// time.
struct FieldEvent {
    const char* qname;
    const char* base;  // null: a class of constants only
    // Comma-separated parameter types, where a trailing "=" marks an optional one. Registration
    // counts the pieces for the class's length, and counts those without "=" for
    // EventInfo::required. It is null only for the rows of constants, which never reach that code.
    const char* constructorParams;
    // "name:Type:mode", mode w a readwrite accessor, r a readonly one, e a readonly one
    // that starts as the empty string, v a variable, c an instance constant.
    const char* fields;
    // The fields the constructor's arguments after (type, bubbles, cancelable) set, in
    // order; "-" for an argument no field keeps, a name ending in "*" for a field the
    // constructor sets but clone and toString leave out.
    const char* order;
    // The kClone, kToString and kUpdateAfterEvent bits for this row.
    uint8_t methods;
    // These members are moved into the class ahead of the field members, so constants come first
    // in its member list.
    std::vector<NativeMember> constants;
};

// Initializer for an EventPhase constant: a uint holding N, fixed at compile time for each
// constant.
template <int N>
Value Phase(Machine&) {
    return Value::UInt(N);
}

// Built once for each table row with a base while registering. InfoOf then finds it for every
// construct, clone and toString call on that class or on a script subclass of it.
struct EventInfo {
    std::string name;                 // the class's own name, for toString
    std::u16string qname;             // for the argument count error
    std::vector<std::string> order;   // as FieldEvent::order
    size_t required = 0;              // arguments new must give
};

// Tests for a trailing "*" in FieldEvent::order. The empty check keeps back() defined for an empty
// piece.
bool ConstructorOnly(const std::string& field) { return !field.empty() && field.back() == '*'; }

// A function-local static, so the map exists before the first registration writes to it. Its keys
// view the qname string literals of the table, which last for the whole program.
std::unordered_map<std::string_view, EventInfo>& Infos() {
    static std::unordered_map<std::string_view, EventInfo> infos;
    return infos;
}

// Splits on one character and keeps empty pieces between separators. It yields no piece for empty
// input or after a trailing separator. Example: "a,,b" gives a, "", b, while "" gives nothing, so
// a row with no fields adds no members.
std::vector<std::string> Split(std::string_view s, char by) {
    std::vector<std::string> out;
    while (!s.empty()) {
        size_t at = s.find(by);
        out.emplace_back(s.substr(0, at));
        // npos marks the last piece, which substr(0, npos) has already taken whole.
        if (at == std::string_view::npos) break;
        s.remove_prefix(at + 1);
    }
    return out;
}

// The description of the nearest class along self's chain that the table made.
const EventInfo& InfoOf(Machine& m, const Value& self) {
    // Starts at the object's own class. A script subclass of a table class has no native
    // description, so the walk falls through to the table class it extends.
    for (ClassObject* cls = m.This<EventObject>(self, "Event")->classObject(); cls; cls = cls->base()) {
        // Classes defined by script carry no native description and are skipped.
        if (!cls->native) continue;
        auto it = Infos().find(cls->native->qname);
        if (it != Infos().end()) return it->second;
    }
    // A class with no table entry along its chain gets an empty description: nothing required, no
    // ordered fields and an empty name.
    static const EventInfo none;
    return none;
}

Value Construct(Machine& m, const Value& self, Args args) {
    EventObject* e = m.This<EventObject>(self, "Event");
    const EventInfo& info = InfoOf(m, self);
    // Only the count of required leading parameters is checked; the loop below ignores arguments
    // beyond the table's list. Example: StatusEvent's "String,Boolean=,..." requires 1, so new
    // StatusEvent() throws with the counts 1 and 0.
    if (args.size() < info.required)
        m.Throw(ErrorType::ArgumentError, 1063,
                {info.qname + u"()", IntToText(int64_t(info.required)), IntToText(int64_t(args.size()))});
    // With no arguments at all, type becomes the empty string. This can happen only where the
    // first parameter is optional, as in DRMErrorEvent.
    e->type = args.size() ? Value::Str(m.ToString(args[0])) : Value::Str(m.names().empty);
    e->bubbles = Machine::ToBoolean(args[1]);
    e->cancelable = Machine::ToBoolean(args[2]);
    // Argument 3+i feeds order[i], and the loop ends at whichever runs out first. Fields whose
    // arguments were not given keep the initial values FieldMember set. Example:
    // FullScreenEvent("fullScreen", false, false, true, true) sets fullScreen from args[3] and
    // drops args[4] for its "-".
    for (size_t i = 0; i < info.order.size() && 3 + i < args.size(); ++i) {
        const std::string& field = info.order[i];
        if (field == "-") continue;
        // A "*" name is stripped back to the slot's real name. The slots FieldMember made readonly
        // constants are filled here through InitSlot.
        InitSlot(m, self, ConstructorOnly(field) ? std::string_view(field).substr(0, field.size() - 1) : field,
                 args[3 + i]);
    }
    return Value();
}

// Rebuilds the constructor's argument list from the event's current state, so the copy passes
// through Construct with the same checks and slot types.
Value Clone(Machine& m, const Value& self, Args) {
    EventObject* e = m.This<EventObject>(self, "Event");
    const EventInfo& info = InfoOf(m, self);
    // The three Event arguments always lead, in constructor order.
    std::vector<Value> args = {e->type, Value::Bool(e->bubbles), Value::Bool(e->cancelable)};
    // Each ordered field adds its current value. "-" and "*" entries add undefined, which keeps
    // argument positions aligned with FieldEvent::order. Example: StageCaptureEvent's "url
    // checksum pts*" gives type, bubbles, cancelable, url, checksum, undefined.
    for (const std::string& f : info.order) args.push_back(f == "-" || ConstructorOnly(f) ? Value() : m.Get(self, f));
    // Arguments no field keeps end the list, so the constructor's defaults apply to them.
    while (args.size() > std::max<size_t>(3, info.required) && args.back().IsUndefined()) args.pop_back();
    // As Event's own: a subclass that does not override clone gets its nearest built-in class.
    ClassObject* cls = e->classObject();
    while (cls && !cls->native && cls->base()) cls = cls->base();
    // Popping stops at max(3, required), so the StageCaptureEvent example loses its trailing
    // undefined and passes five arguments. SoftKeyboardEvent, whose five parameters are all
    // required, never drops below five.
    return m.Construct(Value::Obj(cls), Args(args));
}

// Hands formatToString the class's short name followed by the property names to print. No values
// are gathered here; only names are passed.
Value ToString(Machine& m, const Value& self, Args) {
    const EventInfo& info = InfoOf(m, self);
    std::vector<Value> names = {Ascii(m, info.name), Ascii(m, "type"), Ascii(m, "bubbles"), Ascii(m, "cancelable"),
                                Ascii(m, "eventPhase")};
    // Fields left out of clone are left out here too. For StatusEvent the list is StatusEvent,
    // type, bubbles, cancelable, eventPhase, code, level.
    for (const std::string& f : info.order)
        if (f != "-" && !ConstructorOnly(f)) names.push_back(Ascii(m, f));
    return m.CallMethod(self, "formatToString", Args(names));
}

// Body of updateAfterEvent: returns undefined and does nothing else.
Value Nothing(Machine&, const Value&, Args) { return Value(); }

// Slot initializers that FieldMember chooses by declared type; EmptyText serves mode "e".
Value NumberZero(Machine&) { return Value::Number(0); }
Value IntZero(Machine&) { return Value::Int(0); }
Value UIntZero(Machine&) { return Value::UInt(0); }
Value False(Machine&) { return Value::Bool(false); }
Value Null(Machine&) { return Value::Null(); }
Value EmptyText(Machine& m) { return Value::Str(m.names().empty); }

// A field's member: its slot typed as declared, listed by reflection as the reference does.
NativeMember FieldMember(const std::string& name, const std::string& type, char mode) {
    // Declared type names that get their own slot type and a zero-like initial value. Any other
    // type name is untyped and starts as null.
    struct Builtin {
        const char* name;
        BuiltinType type;
        Value (*initial)(Machine&);
    };
    static const Builtin kBuiltins[] = {{"Number", BuiltinType::Number, NumberZero},
                                        {"int", BuiltinType::Int, IntZero},
                                        {"uint", BuiltinType::UInt, UIntZero},
                                        {"Boolean", BuiltinType::Boolean, False},
                                        {"String", BuiltinType::String, Null}};
    BuiltinType builtin = BuiltinType::Any;
    Value (*initial)(Machine&) = Null;
    // A match overwrites both defaults. With no match the slot stays BuiltinType::Any starting at
    // null, as for Array or InteractiveObject fields.
    for (const Builtin& b : kBuiltins)
        if (type == b.name) builtin = b.type, initial = b.initial;
    // The table's strings live as long as the registry.
    static std::vector<std::unique_ptr<std::string>> texts;
    // Each string gets its own heap allocation through unique_ptr. The c_str pointers handed out
    // therefore stay valid when the vector grows and moves its elements.
    texts.push_back(std::make_unique<std::string>(name));
    const char* n = texts.back()->c_str();
    texts.push_back(std::make_unique<std::string>(type));
    const char* t = texts.back()->c_str();
    // "e" is a readonly field whose initial value is the empty string instead of String's null.
    // From here on it is handled as "r".
    if (mode == 'e') initial = EmptyText, mode = 'r';
    // "r", "e" and "c" become constants, which only the constructor fills; "w" and "v" become
    // writable variables.
    bool readonly = mode == 'r' || mode == 'c';
    // Only the accessor modes carry kDeclaredAccessor, which is what separates "r" from "c" and
    // "w" from "v" among the declared members.
    uint8_t flags = mode == 'r' || mode == 'w' ? kDeclaredAccessor : 0;
    NativeMember member = readonly ? Constant(n, initial, flags) : Variable(n, initial, builtin, flags);
    // Constant takes no slot type, so the type is set on the member after either branch.
    member.type = builtin;
    // Records the declared type name as written, such as "flash.utils::ByteArray", alongside the
    // builtin slot type.
    return Returns(member, t);
}

}  // namespace

// Registers one class per table row.
AVM2_NATIVES(field_event_classes) {
    // Not const, since each row's constants are moved out while registering.
    FieldEvent events[] = {
    {"flash.events::AVHTTPStatusEvent", "flash.events::Event", "String,Boolean=,Boolean=,int=,String=,Array=", "responseHeaders:Array:w responseURL:String:w status:int:r", "status responseURL responseHeaders", kClone|kToString,
     {Const<"AV_HTTP_RESPONSE_STATUS", "avHttpResponseStatus">()}},
    {"flash.events::AccelerometerEvent", "flash.events::Event", "String,Boolean=,Boolean=,Number=,Number=,Number=,Number=", "accelerationX:Number:w accelerationY:Number:w accelerationZ:Number:w timestamp:Number:w", "timestamp accelerationX accelerationY accelerationZ", kClone|kToString,
     {Const<"UPDATE", "update">()}},
    {"flash.events::ActivityEvent", "flash.events::Event", "String,Boolean=,Boolean=,Boolean=", "activating:Boolean:w", "activating", kClone|kToString,
     {Const<"ACTIVITY", "activity">()}},
    {"flash.events::AsyncErrorEvent", "flash.events::ErrorEvent", "String,Boolean=,Boolean=,String=,Error=", "error:Error:v", "text error", kClone|kToString,
     {Const<"ASYNC_ERROR", "asyncError">()}},
    {"flash.automation::StageCaptureEvent", "flash.events::Event", "String,Boolean=,Boolean=,String=,uint=", "checksum:uint:r pts:Number:r url:String:e", "url checksum pts*", kClone|kToString,
     {Const<"CAPTURE", "capture">()}},
    {"flash.events::ContextMenuEvent", "flash.events::Event", "String,Boolean=,Boolean=,flash.display::InteractiveObject=,flash.display::InteractiveObject=", "contextMenuOwner:flash.display::InteractiveObject:w isMouseTargetInaccessible:Boolean:w mouseTarget:flash.display::InteractiveObject:w", "mouseTarget contextMenuOwner", kClone|kToString,
     {Const<"MENU_ITEM_SELECT", "menuItemSelect">(), Const<"MENU_SELECT", "menuSelect">()}},
    {"flash.events::DRMAuthenticationCompleteEvent", "flash.events::Event", "String,Boolean=,Boolean=,String=,String=,flash.utils::ByteArray=", "domain:String:w serverURL:String:w token:flash.utils::ByteArray:w", "serverURL domain token", kClone,
     {Const<"AUTHENTICATION_COMPLETE", "authenticationComplete">()}},
    {"flash.events::DRMAuthenticationErrorEvent", "flash.events::ErrorEvent", "String,Boolean=,Boolean=,String=,int=,int=,String=,String=", "domain:String:w serverURL:String:w subErrorID:int:w", "text errorID subErrorID serverURL domain", kClone,
     {Const<"AUTHENTICATION_ERROR", "authenticationError">()}},
    {"flash.events::DRMErrorEvent", "flash.events::ErrorEvent", "String=,Boolean=,Boolean=,String=,int=,int=,flash.net.drm::DRMContentData=,Boolean=,Boolean=", "contentData:flash.net.drm::DRMContentData:w drmUpdateNeeded:Boolean:r subErrorID:int:r systemUpdateNeeded:Boolean:r", "text errorID subErrorID contentData systemUpdateNeeded drmUpdateNeeded", kClone|kToString,
     {Const<"DRM_ERROR", "drmError">(), Const<"DRM_LOAD_DEVICEID_ERROR", "drmLoadDeviceIdError">()}},
    {"flash.events::DRMLicenseRequestEvent", "flash.events::Event", "String,Boolean=,Boolean=,String=", "serverURL:String:w", "serverURL", kClone,
     {Const<"LICENSE_REQUEST", "licenseRequest">()}},
    {"flash.events::DRMMetadataEvent", "flash.events::Event", "String=,Boolean=,Boolean=,flash.utils::ByteArray=,Number=", "drmMetadata:flash.net.drm::DRMContentData:r timestamp:Number:r", "- timestamp", 0,
     {Const<"DRM_METADATA", "drmMetadata">()}},
    {"flash.events::DRMStatusEvent", "flash.events::Event", "String=,Boolean=,Boolean=,flash.net.drm::DRMContentData=,flash.net.drm::DRMVoucher=,Boolean=", "contentData:flash.net.drm::DRMContentData:w isLocal:Boolean:w voucher:flash.net.drm::DRMVoucher:w", "contentData voucher isLocal", kClone|kToString,
     {Const<"DRM_STATUS", "drmStatus">()}},
    {"flash.events::DataEvent", "flash.events::TextEvent", "String,Boolean=,Boolean=,String=", "data:String:w", "data", kClone|kToString,
     {Const<"DATA", "data">(), Const<"UPLOAD_COMPLETE_DATA", "uploadCompleteData">()}},
    {"flash.events::EventPhase", nullptr, nullptr, "", "", 0,
     {Returns(Constant("AT_TARGET", Phase<2>), "uint"), Returns(Constant("BUBBLING_PHASE", Phase<3>), "uint"),
      Returns(Constant("CAPTURING_PHASE", Phase<1>), "uint")}},
    {"flash.events::FullScreenEvent", "flash.events::ActivityEvent", "String,Boolean=,Boolean=,Boolean=,Boolean=", "fullScreen:Boolean:r", "fullScreen -", kClone|kToString,
     {Const<"FULL_SCREEN", "fullScreen">(), Const<"FULL_SCREEN_INTERACTIVE_ACCEPTED", "fullScreenInteractiveAccepted">()}},
    {"flash.events::GestureEvent", "flash.events::Event", "String,Boolean=,Boolean=,String=,Number=,Number=,Boolean=,Boolean=,Boolean=", "altKey:Boolean:w ctrlKey:Boolean:w localX:Number:w localY:Number:w phase:String:w shiftKey:Boolean:w stageX:Number:r stageY:Number:r", "phase localX localY ctrlKey altKey shiftKey", kClone|kToString|kUpdateAfterEvent,
     {Const<"GESTURE_TWO_FINGER_TAP", "gestureTwoFingerTap">()}},
    {"flash.events::GesturePhase", nullptr, nullptr, "", "", 0,
     {Const<"ALL", "all">(), Const<"BEGIN", "begin">(), Const<"END", "end">(), Const<"UPDATE", "update">()}},
    {"flash.events::IMEEvent", "flash.events::TextEvent", "String,Boolean=,Boolean=,String=,flash.text.ime::IIMEClient=", "imeClient:flash.text.ime::IIMEClient:w", "text imeClient", kClone|kToString,
     {Const<"IME_COMPOSITION", "imeComposition">(), Const<"IME_START_COMPOSITION", "imeStartComposition">()}},
    {"flash.events::NetDataEvent", "flash.events::Event", "String,Boolean=,Boolean=,Number=,Object=", "info:Object:r timestamp:Number:r", "timestamp info", kClone|kToString,
     {Const<"MEDIA_TYPE_DATA", "mediaTypeData">()}},
    {"flash.events::NetMonitorEvent", "flash.events::Event", "String,Boolean=,Boolean=,flash.net::NetStream=", "netStream:flash.net::NetStream:r", "netStream", kClone|kToString,
     {Const<"NET_STREAM_CREATE", "netStreamCreate">()}},
    {"flash.events::PressAndTapGestureEvent", "flash.events::GestureEvent", "String,Boolean=,Boolean=,String=,Number=,Number=,Number=,Number=,Boolean=,Boolean=,Boolean=", "tapLocalX:Number:w tapLocalY:Number:w tapStageX:Number:r tapStageY:Number:r", "phase localX localY tapLocalX tapLocalY ctrlKey altKey shiftKey", kClone|kToString,
     {Const<"GESTURE_PRESS_AND_TAP", "gesturePressAndTap">()}},
    {"flash.events::SampleDataEvent", "flash.events::Event", "String,Boolean=,Boolean=,Number=,flash.utils::ByteArray=", "data:flash.utils::ByteArray:w position:Number:w", "position data", kClone|kToString,
     {Const<"SAMPLE_DATA", "sampleData">()}},
    {"flash.events::SoftKeyboardEvent", "flash.events::Event", "String,Boolean,Boolean,flash.display::InteractiveObject,String", "relatedObject:flash.display::InteractiveObject:w triggerType:String:r", "relatedObject triggerType", kClone|kToString,
     {Const<"SOFT_KEYBOARD_ACTIVATE", "softKeyboardActivate">(), Const<"SOFT_KEYBOARD_ACTIVATING", "softKeyboardActivating">(), Const<"SOFT_KEYBOARD_DEACTIVATE", "softKeyboardDeactivate">()}},
    {"flash.events::SoftKeyboardTrigger", nullptr, nullptr, "", "", 0,
     {Const<"CONTENT_TRIGGERED", "contentTriggered">(), Const<"USER_TRIGGERED", "userTriggered">()}},
    {"flash.events::StageVideoAvailabilityEvent", "flash.events::Event", "String,Boolean=,Boolean=,String=", "availability:String:r driver:String:c reason:String:c", "availability", 0,
     {Const<"STAGE_VIDEO_AVAILABILITY", "stageVideoAvailability">()}},
    {"flash.events::StageVideoEvent", "flash.events::Event", "String,Boolean=,Boolean=,String=,String=", "colorSpace:String:r status:String:r codecInfo:String:c", "status colorSpace", 0,
     {Const<"RENDER_STATE", "renderState">(), Const<"RENDER_STATUS_ACCELERATED", "accelerated">(), Const<"RENDER_STATUS_SOFTWARE", "software">(), Const<"RENDER_STATUS_UNAVAILABLE", "unavailable">()}},
    {"flash.events::StatusEvent", "flash.events::Event", "String,Boolean=,Boolean=,String=,String=", "code:String:w level:String:w", "code level", kClone|kToString,
     {Const<"STATUS", "status">()}},
    {"flash.events::SyncEvent", "flash.events::Event", "String,Boolean=,Boolean=,Array=", "changeList:Array:w", "changeList", kClone|kToString,
     {Const<"SYNC", "sync">()}},
    {"flash.events::TouchEvent", "flash.events::Event", "String,Boolean=,Boolean=,int=,Boolean=,Number=,Number=,Number=,Number=,Number=,flash.display::InteractiveObject=,Boolean=,Boolean=,Boolean=", "altKey:Boolean:w ctrlKey:Boolean:w isPrimaryTouchPoint:Boolean:w isRelatedObjectInaccessible:Boolean:w localX:Number:w localY:Number:w pressure:Number:w relatedObject:flash.display::InteractiveObject:w shiftKey:Boolean:w sizeX:Number:w sizeY:Number:w stageX:Number:r stageY:Number:r touchPointID:int:w", "touchPointID isPrimaryTouchPoint localX localY sizeX sizeY pressure relatedObject ctrlKey altKey shiftKey", kClone|kToString|kUpdateAfterEvent,
     {Const<"PROXIMITY_BEGIN", "proximityBegin">(), Const<"PROXIMITY_END", "proximityEnd">(), Const<"PROXIMITY_MOVE", "proximityMove">(), Const<"PROXIMITY_OUT", "proximityOut">(), Const<"PROXIMITY_OVER", "proximityOver">(), Const<"PROXIMITY_ROLL_OUT", "proximityRollOut">(), Const<"PROXIMITY_ROLL_OVER", "proximityRollOver">(), Const<"TOUCH_BEGIN", "touchBegin">(), Const<"TOUCH_END", "touchEnd">(), Const<"TOUCH_MOVE", "touchMove">(), Const<"TOUCH_OUT", "touchOut">(), Const<"TOUCH_OVER", "touchOver">(), Const<"TOUCH_ROLL_OUT", "touchRollOut">(), Const<"TOUCH_ROLL_OVER", "touchRollOver">(), Const<"TOUCH_TAP", "touchTap">()}},
    {"flash.events::TransformGestureEvent", "flash.events::GestureEvent", "String,Boolean=,Boolean=,String=,Number=,Number=,Number=,Number=,Number=,Number=,Number=,Boolean=,Boolean=,Boolean=", "offsetX:Number:w offsetY:Number:w rotation:Number:w scaleX:Number:w scaleY:Number:w velocity:Number:w", "phase localX localY scaleX scaleY rotation offsetX offsetY ctrlKey altKey shiftKey", kClone|kToString,
     {Const<"GESTURE_PAN", "gesturePan">(), Const<"GESTURE_ROTATE", "gestureRotate">(), Const<"GESTURE_SWIPE", "gestureSwipe">(), Const<"GESTURE_ZOOM", "gestureZoom">()}},
    {"flash.events::VideoEvent", "flash.events::Event", "String,Boolean=,Boolean=,String=", "status:String:r codecInfo:String:c", "status", 0,
     {Const<"RENDER_STATE", "renderState">(), Const<"RENDER_STATUS_ACCELERATED", "accelerated">(), Const<"RENDER_STATUS_SOFTWARE", "software">(), Const<"RENDER_STATUS_UNAVAILABLE", "unavailable">()}},
    {"flash.events::VideoTextureEvent", "flash.events::Event", "String,Boolean=,Boolean=,String=,String=", "", "- -", 0,
     {}},

    };
    // Each row is used once, and spec.constants is left moved-from afterwards.
    for (FieldEvent& spec : events) {
        NativeClass c;
        c.qname = spec.qname;
        c.members = std::move(spec.constants);
        // Rows without a base (EventPhase, GesturePhase, SoftKeyboardTrigger) become final classes
        // of constants, with no constructor and no EventInfo.
        if (!spec.base) {
            c.flags = kFinal;
            registry.Add(std::move(c));
            continue;
        }
        c.base = spec.base;
        c.construct = Construct;
        c.constructorParams = spec.constructorParams;
        // The number of declared parameters, optional ones included. AVHTTPStatusEvent's six types
        // give a length of 6.
        c.length = int(Split(spec.constructorParams, ',').size());
        std::string_view qname = spec.qname;
        // operator[] creates the entry, keyed by a view of the literal qname.
        EventInfo& info = Infos()[qname];
        // Takes the part after the last colon: "flash.events::AVHTTPStatusEvent" gives
        // "AVHTTPStatusEvent".
        info.name = std::string(qname.substr(qname.rfind(':') + 1));
        info.qname = Utf8ToUtf16(std::string(qname));
        info.order = Split(spec.order, ' ');
        // Required parameters are those without a trailing "=". SoftKeyboardEvent marks none
        // optional, so all five are required, while DRMErrorEvent requires none.
        for (const std::string& param : Split(spec.constructorParams, ','))
            if (!param.empty() && param.back() != '=') ++info.required;
        for (const std::string& field : Split(spec.fields, ' ')) {
            // The name ends at the first colon and the mode follows the last one, so qualified
            // types keep their own "::". Example: "netStream:flash.net::NetStream:r" gives name
            // netStream, type flash.net::NetStream and mode r.
            size_t first = field.find(':'), last = field.rfind(':');
            c.members.push_back(FieldMember(field.substr(0, first), field.substr(first + 1, last - first - 1),
                                            field[last + 1]));
        }
        // Methods are declared with the return types reflection shows: clone returns Event,
        // toString returns String and updateAfterEvent returns void.
        if (spec.methods & kClone) c.members.push_back(Declared(Method("clone", Clone), "flash.events::Event", ""));
        if (spec.methods & kToString) c.members.push_back(Declared(Method("toString", ToString), "String", ""));
        if (spec.methods & kUpdateAfterEvent)
            c.members.push_back(Declared(Method("updateAfterEvent", Nothing), "void", ""));
        registry.Add(std::move(c));
    }
}

}  // namespace flash::avm2
