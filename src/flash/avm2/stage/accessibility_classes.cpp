// flash.accessibility: a conversion has no screen reader, so Accessibility is never
// active and its calls do nothing; the properties and implementation classes only hold
// what scripts give them.
#include "flash/avm2/lib/lib_util.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Methods declared void return this default Value.
Value Nothing(Machine&, const Value&, Args) { return Value(); }
Value Null(Machine&, const Value&, Args) { return Value::Null(); }
Value Zero(Machine&, const Value&, Args) { return Value::Int(0); }
Value False(Machine&, const Value&, Args) { return Value::Bool(false); }

// Only the player makes one; new of the class itself fails before any constructor runs.
[[noreturn]] Value NotMade(Machine& m, const Value& cls, Args) {
    // The error names the class of the object passed as cls, with a "$" appended to that name.
    m.Throw(ErrorType::ArgumentError, 2012, {m.ClassName(cls.AsObject()->classObject(), false) + u"$"});
}

// Interfaces have no base class. Every member is moved into the namespace given, such as
// "flash.accessibility:ISearchableText", before it is stored.
NativeClass Interface(const char* qname, const char* ns, std::vector<NativeMember> members) {
    NativeClass i;
    i.qname = qname;
    i.base = nullptr;
    i.flags = kInterface;
    for (NativeMember& member : members) member.ns = ns;
    i.members = std::move(members);
    return i;
}

}  // namespace

// Accessibility is final and its create hook is NotMade. Since new fails there, only its static
// members are reachable.
AVM2_NATIVES(accessibility_classes) {
    NativeClass a;
    a.qname = "flash.accessibility::Accessibility";
    a.flags = kFinal;
    a.create = NotMade;
    // sendEvent takes four parameters, the last one optional, and does nothing. active is always
    // false.
    a.members = {
        Returns(Getter("active", False, kStatic), "Boolean"),
        Declared(Method("sendEvent", Nothing, 4, kStatic), "void", "flash.display::DisplayObject,uint,uint,Boolean="),
        Declared(Method("updateProperties", Nothing, 0, kStatic), "void", ""),
    };
    registry.Add(std::move(a));

    // Unlike Accessibility, this class sets no create hook and no final flag, so scripts may
    // subclass and construct it. Its variables start at uint 0 and false.
    NativeClass impl;
    impl.qname = "flash.accessibility::AccessibilityImplementation";
    // Every method returns null, 0 or false whatever it is passed, matching its declared return
    // type.
    impl.members = {
        Variable("errno", [](Machine&) { return Value::Int(0); }, BuiltinType::UInt),
        Variable("stub", [](Machine&) { return Value::Bool(false); }, BuiltinType::Boolean),
        Declared(Method("accDoDefaultAction", Nothing, 1), "void", "uint"),
        Declared(Method("accLocation", Nothing, 1), "*", "uint"),
        Declared(Method("accSelect", Nothing, 2), "void", "uint,uint"),
        Declared(Method("getChildIDArray", Null), "Array", ""),
        Declared(Method("get_accDefaultAction", Null, 1), "String", "uint"),
        Declared(Method("get_accFocus", Zero), "uint", ""),
        Declared(Method("get_accName", Null, 1), "String", "uint"),
        Declared(Method("get_accRole", Zero, 1), "uint", "uint"),
        Declared(Method("get_accSelection", Null), "Array", ""),
        Declared(Method("get_accState", Zero, 1), "uint", "uint"),
        Declared(Method("get_accValue", Null, 1), "String", "uint"),
        Declared(Method("isLabeledBy", False, 1), "Boolean", "flash.geom::Rectangle"),
    };
    registry.Add(std::move(impl));

    NativeClass props;
    props.qname = "flash.accessibility::AccessibilityProperties";
    // Both initializers are shared by the six properties below: each String starts as the empty
    // name and each Boolean as false.
    auto empty = [](Machine& m) { return Value::Str(m.names().empty); };
    auto no = [](Machine&) { return Value::Bool(false); };
    props.members = {
        Variable("description", empty, BuiltinType::String), Variable("forceSimple", no, BuiltinType::Boolean),
        Variable("name", empty, BuiltinType::String),        Variable("noAutoLabeling", no, BuiltinType::Boolean),
        Variable("shortcut", empty, BuiltinType::String),    Variable("silent", no, BuiltinType::Boolean),
    };
    registry.Add(std::move(props));

    // Each interface here declares one or two getters; the Null and Zero bodies only give them
    // something to bind.
    registry.Add(Interface("flash.accessibility::ISearchableText", "flash.accessibility:ISearchableText",
                           {Returns(Getter("searchText", Null), "String")}));
    registry.Add(Interface("flash.accessibility::ISimpleTextSelection", "flash.accessibility:ISimpleTextSelection",
                           {Returns(Getter("selectionActiveIndex", Zero), "int"),
                            Returns(Getter("selectionAnchorIndex", Zero), "int")}));
}

}  // namespace flash::avm2
