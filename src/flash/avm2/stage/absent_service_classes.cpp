// Services a conversion does not have: DRM, workers, stored shared objects, the input
// method editor, touch input, stage video and the like. Scripts may name and test these
// classes (isSupported is false), but only the player would make their instances, so new
// of any of them fails as it does in the reference. Nothing here stores, fetches or runs
// anything a movie names.
#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/stage/constant_members.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// The methods below that are declared void return this default Value.
Value Nothing(Machine&, const Value&, Args) { return Value(); }
Value Null(Machine&, const Value&, Args) { return Value::Null(); }
Value False(Machine&, const Value&, Args) { return Value::Bool(false); }
Value Zero(Machine&, const Value&, Args) { return Value::Int(0); }
// Returns the machine's shared empty name as a String value, used for text getters such as state.
Value EmptyText(Machine& m, const Value&, Args) { return Value::Str(m.names().empty); }

// kAbstract is always added to the flags passed, so none of these classes can be constructed
// whatever flags a caller gives. The default kFinal also bars subclasses. Passing 0, as
// SharedObject and Utils3D do, leaves a class abstract but open to subclassing.
NativeClass PlayerMade(const char* qname, const char* base, std::vector<NativeMember> members,
                       uint8_t flags = kFinal) {
    NativeClass c;
    c.qname = qname;
    c.base = base;
    c.flags = flags | kAbstract;
    c.members = std::move(members);
    return c;
}

// A static isSupported getter typed Boolean that always returns false. DRMManager, Worker,
// WorkerDomain and IME each take one.
NativeMember Unsupported() { return Returns(Getter("isSupported", False, kStatic), "Boolean"); }

}  // namespace

// Each class is added once, under its qualified name. Most derive from EventDispatcher through the
// dispatcher name; the rest derive from Object.
AVM2_NATIVES(absent_service_classes) {
    const char* dispatcher = "flash.events::EventDispatcher";

    // The static getDRMManager takes no arguments and returns null, so a script asking for the
    // manager never gets an instance.
    registry.Add(PlayerMade("flash.net.drm::DRMManager", dispatcher,
                            {Unsupported(), Returns(Method("getDRMManager", Null, 0, kStatic), "flash.net.drm::DRMManager")}));
    // The instance getters exist only for type checks and reads. Since no instance can be made,
    // period stays 0 and the dates stay null.
    registry.Add(PlayerMade("flash.net.drm::DRMPlaybackTimeWindow", "Object",
                            {Returns(Getter("period", Zero), "uint"), Returns(Getter("startDate", Null), "Date"),
                             Returns(Getter("endDate", Null), "Date")}));
    // Every voucher getter returns null whatever its declared type, String and Date included.
    registry.Add(PlayerMade("flash.net.drm::DRMVoucher", "Object",
                            {Returns(Getter("offlineLeaseStartDate", Null), "Date"),
                             Returns(Getter("offlineLeaseEndDate", Null), "Date"),
                             Returns(Getter("voucherStartDate", Null), "Date"),
                             Returns(Getter("voucherEndDate", Null), "Date"),
                             Returns(Getter("policies", Null), "Object"),
                             Returns(Getter("playbackTimeWindow", Null), "flash.net.drm::DRMPlaybackTimeWindow"),
                             Returns(Getter("serverURL", Null), "String"),
                             Returns(Getter("licenseID", Null), "String"),
                             Returns(Getter("policyID", Null), "String")}));

    // isPrimordial and state are instance getters, unlike the static isSupported.
    registry.Add(PlayerMade("flash.system::Worker", dispatcher,
                            {Unsupported(), Returns(Getter("isPrimordial", False), "Boolean"),
                             Returns(Getter("state", EmptyText), "String")}));
    registry.Add(PlayerMade("flash.system::WorkerDomain", "Object", {Unsupported()}));
    // MessageChannel has no isSupported member. Its close is declared void, takes no arguments and
    // does nothing.
    registry.Add(PlayerMade("flash.system::MessageChannel", dispatcher,
                            {Returns(Getter("messageAvailable", False), "Boolean"),
                             Returns(Getter("state", EmptyText), "String"),
                             Declared(Method("close", Nothing), "void", "")}));
    // Every IME member is static: enabled is false, and both methods accept no arguments and do
    // nothing.
    registry.Add(PlayerMade("flash.system::IME", dispatcher,
                            {Unsupported(), Returns(Getter("enabled", False, kStatic), "Boolean"),
                             Declared(Method("compositionAbandoned", Nothing, 0, kStatic), "void", ""),
                             Declared(Method("doConversion", Nothing, 0, kStatic), "void", "")}));
    // Nothing is stored between runs, so no shared object is ever had.
    registry.Add(PlayerMade("flash.net::SharedObject", dispatcher, {}, 0));
    // Each StageVideo dimension getter returns the int 0.
    registry.Add(PlayerMade("flash.media::StageVideo", dispatcher,
                            {Returns(Getter("videoWidth", Zero), "int"), Returns(Getter("videoHeight", Zero), "int"),
                             Returns(Getter("depth", Zero), "int")}));
    // All three touch getters are static, so scripts read them from the class. maxTouchPoints is 0
    // and both supports flags are false.
    registry.Add(PlayerMade("flash.ui::Multitouch", "Object",
                            {Returns(Getter("supportsTouchEvents", False, kStatic), "Boolean"),
                             Returns(Getter("supportsGestureEvents", False, kStatic), "Boolean"),
                             Returns(Getter("maxTouchPoints", Zero, kStatic), "int")}));
    // All six region getters return null, matching their object declared types.
    registry.Add(PlayerMade("flash.text.engine::TextLineMirrorRegion", "Object",
                            {Returns(Getter("textLine", Null), "flash.text.engine::TextLine"),
                             Returns(Getter("nextRegion", Null), "flash.text.engine::TextLineMirrorRegion"),
                             Returns(Getter("previousRegion", Null), "flash.text.engine::TextLineMirrorRegion"),
                             Returns(Getter("mirror", Null), "flash.events::EventDispatcher"),
                             Returns(Getter("element", Null), "flash.text.engine::ContentElement"),
                             Returns(Getter("bounds", Null), "flash.geom::Rectangle")}));
    // Utils3D has no members and is registered abstract but not final.
    registry.Add(PlayerMade("flash.geom::Utils3D", "Object", {}, 0));
}

}  // namespace flash::avm2
