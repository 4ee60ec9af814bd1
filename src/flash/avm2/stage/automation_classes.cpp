// flash.automation: the actions and stage captures a test harness would drive. A
// conversion has no harness, so the actions only hold what scripts give them and a
// capture never happens.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/constant_members.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// The argument count check the reference's constructors make.
void CheckCount(Machine& m, Args args, size_t min, size_t max, const char16_t* name) {
    // A count inside [min, max] passes; any other count throws.
    if (args.size() >= min && args.size() <= max) return;
    // Error 1063 gets the class name followed by "()", then the expected count and the actual
    // count. The expected count is min when too few arguments came and max otherwise. For example,
    // KeyboardAutomationAction given 3 arguments reports expected 2, got 3.
    m.Throw(ErrorType::ArgumentError, 1063,
            {std::u16string(name) + u"()", IntToText(int64_t(args.size() < min ? min : max)),
             IntToText(int64_t(args.size()))});
}

// Initial values of the declared fields, one per type so that each field starts with a value of
// its declared type.
Value EmptyText(Machine& m) { return Value::Str(m.names().empty); }
Value NumberZero(Machine&) { return Value::Number(0); }
Value IntZero(Machine&) { return Value::Int(0); }
Value UIntZero(Machine&) { return Value::UInt(0); }

// AutomationAction takes no arguments. Its type field keeps the empty-text initial value.
Value ConstructAction(Machine& m, const Value&, Args args) {
    CheckCount(m, args, 0, 0, u"flash.automation::AutomationAction");
    return Value();
}

Value ConstructKeyboardAction(Machine& m, const Value& self, Args args) {
    // At least one argument is guaranteed after this check, so reading args[0] is in range.
    CheckCount(m, args, 1, 2, u"flash.automation::KeyboardAutomationAction");
    m.Set(self, "type", args[0]);
    // When keyCode is not given, it keeps its initial uint 0.
    if (args.size() > 1) m.Set(self, "keyCode", args[1]);
    return Value();
}

Value ConstructMouseAction(Machine& m, const Value& self, Args args) {
    // The check caps the argument count at 4, which keeps fields[i] within the four names below.
    CheckCount(m, args, 1, 4, u"flash.automation::MouseAutomationAction");
    const char* fields[] = {"type", "stageX", "stageY", "delta"};
    // Arguments fill the fields in constructor order. For example, ("mouseDown", 10) sets type and
    // stageX, while stageY and delta keep their zero initial values.
    for (size_t i = 0; i < args.size(); ++i) m.Set(self, fields[i], args[i]);
    return Value();
}

// The field is a variable declared with an accessor (kDeclaredAccessor), and its reported type is
// typeName.
NativeMember Field(const char* name, Value (*initial)(Machine&), BuiltinType type, const char* typeName) {
    return Returns(Variable(name, initial, type, kDeclaredAccessor), typeName);
}

}  // namespace

AVM2_NATIVES(automation_classes) {
    NativeClass action;
    action.qname = "flash.automation::AutomationAction";
    action.construct = ConstructAction;
    action.members = {Field("type", EmptyText, BuiltinType::String, "String")};
    registry.Add(std::move(action));

    NativeClass keyboard;
    keyboard.qname = "flash.automation::KeyboardAutomationAction";
    keyboard.base = "flash.automation::AutomationAction";
    keyboard.construct = ConstructKeyboardAction;
    // length and constructorParams match the 1 to 2 arguments CheckCount accepts: type is required
    // and keyCode optional.
    keyboard.length = 2;
    keyboard.constructorParams = "String,uint=";
    keyboard.members = {Field("keyCode", UIntZero, BuiltinType::UInt, "uint"), Const<"KEY_DOWN", "keyDown">(),
                        Const<"KEY_UP", "keyUp">()};
    registry.Add(std::move(keyboard));

    NativeClass mouse;
    mouse.qname = "flash.automation::MouseAutomationAction";
    mouse.base = "flash.automation::AutomationAction";
    mouse.construct = ConstructMouseAction;
    // Four parameters, of which only the first, type, is required.
    mouse.length = 4;
    mouse.constructorParams = "String,Number=,Number=,int=";
    mouse.members = {Field("stageX", NumberZero, BuiltinType::Number, "Number"),
                     Field("stageY", NumberZero, BuiltinType::Number, "Number"),
                     Field("delta", IntZero, BuiltinType::Int, "int"),
                     Const<"MIDDLE_MOUSE_DOWN", "middleMouseDown">(),
                     Const<"MIDDLE_MOUSE_UP", "middleMouseUp">(),
                     Const<"MOUSE_DOWN", "mouseDown">(),
                     Const<"MOUSE_MOVE", "mouseMove">(),
                     Const<"MOUSE_UP", "mouseUp">(),
                     Const<"MOUSE_WHEEL", "mouseWheel">(),
                     Const<"RIGHT_MOUSE_DOWN", "rightMouseDown">(),
                     Const<"RIGHT_MOUSE_UP", "rightMouseUp">()};
    registry.Add(std::move(mouse));

    // Nothing is ever captured: the capture methods are absent and no event comes.
    NativeClass capture;
    // No construct hook is set, and only the six string constants are members.
    capture.qname = "flash.automation::StageCapture";
    capture.base = "flash.events::EventDispatcher";
    capture.members = {Const<"CURRENT", "current">(), Const<"MULTIPLE", "multiple">(), Const<"NEXT", "next">(),
                       Const<"RASTER", "raster">(),   Const<"SCREEN", "screen">(),     Const<"STAGE", "stage">()};
    registry.Add(std::move(capture));
}

}  // namespace flash::avm2
