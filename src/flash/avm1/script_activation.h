#pragma once
// One running piece of script (frame actions, a clip event or a function call): its
// records, registers, scope chain, this, targets and constant pool. Internal to the
// interpreter's source files.
#include <string>
#include <vector>

#include "flash/avm1/action_interpreter.h"

namespace flash {

struct ActionInterpreter::Activation {
    const ActionBlock* block = nullptr;
    ActionProgram program;  // keeps a function's block alive while it runs
    uint32_t pc = 0;
    std::vector<Value> registers;
    std::vector<Value> scope;  // outermost first: the clip, enclosing functions' locals, with objects
    Value self;                // this
    std::string target;        // where timeline actions act; moved by SetTarget
    uint32_t targetSerial = 0;  // the clip SetTarget found there (0: whichever has the name)
    std::string origin;        // the clip the code runs for; SetTarget("") comes back here
    Value originClip;          // the same as a clip value
    int32_t poolRecord = -1;   // the ConstantPool record in force
    ObjectId locals = 0;       // a function's own variables
    bool isFunction = false;
    // DefineFunction2's flags: this, arguments and super preloaded into registers or
    // suppressed are not found by name.
    uint16_t functionFlags = 0;
    ObjectId callee = 0;
    ObjectId caller = 0;  // the function that called this one; 0 from a frame or event
    ObjectId home = 0;  // the prototype the running method was found on
    std::vector<Value> args;
    ObjectId arguments = 0;
    bool done = false;
    // A clip's own actions, not a function's: they end once a call takes the clip away.
    bool endsWithClip = false;
    Value result;

    // The current target as a clip value (the origin keeps its serial).
    Value TargetClip() const { return target == origin ? originClip : Value::ClipAt(target, targetSerial); }

    ObjectId Arguments(ActionInterpreter& vm) {
        if (!arguments) {
            arguments = vm.NewArray(args);
            Property callee_;
            callee_.value = Value::Obj(callee);
            callee_.flags = Property::DontEnum;
            vm.Object(arguments).properties["callee"] = callee_;
            Property caller_;
            caller_.value = caller ? Value::Obj(caller) : Value::NullValue();
            caller_.flags = Property::DontEnum;
            vm.Object(arguments).properties["caller"] = caller_;
        }
        return arguments;
    }

    // super: the prototypes above the one holding the running method, whose methods are
    // called on this; called itself, the constructor of the class above.
    Value Super(ActionInterpreter& vm) {
        ObjectId home_ = home;
        if (!home_) {
            // A clip's constructor runs on the clip, whose variables' object holds the prototype.
            ObjectId id = self.kind == Value::Clip ? vm.ClipObject(self) : self.kind == Value::Object ? self.object : 0;
            ScriptObject* o = vm.script().heap.Find(id);
            home_ = o ? o->proto : 0;
        }
        ScriptObject* h = vm.script().heap.Find(home_);
        if (!h) return Value{};
        ObjectId start = h->proto;
        ObjectId ctor = 0;
        bool found = false;
        Value c = vm.GetMemberOf(home_, "__constructor__", self, found);
        if (c.kind == Value::Object) ctor = c.object;
        ObjectId id = vm.NewObject(ObjectKind::Super, start);
        ScriptObject& s = vm.Object(id);
        s.primitive = self;
        s.superConstructor = ctor;
        return Value::Obj(id);
    }
};

}  // namespace flash
