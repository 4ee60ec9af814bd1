// Reflection: avmplus.describeTypeJSON and flash.utils.describeType. A class's members,
// bases, interfaces, constructor and metadata come from its bytecode; classes of the
// player's own list their members by name and kind, with types they do not record as "*".
#include <algorithm>
#include <map>
#include <set>

#include "flash/avm2/lib/lib_util.h"
#include "flash/avm2/vm/abc_unit.h"

namespace flash::avm2 {

namespace {

using namespace lib;

// Each bit switches on one part of the description or changes how members are gathered, and the
// registration block publishes the same values as avmplus constants. kFlash10Flags is 0x05FF,
// which is every bit from 0x0001 to 0x0100 plus kHideObject (0x0400), so only kUseItraits (0x0200)
// is left out.
enum Flags : uint32_t {
    kHideNsUriMethods = 0x0001,
    kIncludeBases = 0x0002,
    kIncludeInterfaces = 0x0004,
    kIncludeVariables = 0x0008,
    kIncludeAccessors = 0x0010,
    kIncludeMethods = 0x0020,
    kIncludeMetadata = 0x0040,
    kIncludeConstructor = 0x0080,
    kIncludeTraits = 0x0100,
    kUseItraits = 0x0200,
    kHideObject = 0x0400,
    // What describeType asks for.
    kFlash10Flags = 0x05FF,
};

// One parameter of a method or constructor; type is the type's text, or "*" when no type is
// recorded.
struct Param {
    std::u16string type;
    bool optional = false;
};
struct Metadata {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> args;
};
// One reported member, filled by Collector and rendered by both outputs. For methods, type holds
// the return type; for the other kinds, it holds the value's type. uri stays empty for a public
// name with no namespace URI.
struct Member {
    enum class Kind : uint8_t { Variable, Constant, Accessor, Method } kind;
    std::u16string name, uri, type, declaredBy;
    bool readable = false, writable = false;  // accessors
    bool builtin = false;                     // declared by one of the player's own classes
    std::vector<Param> params;               // methods
    std::vector<Metadata> metadata;
};
// The intermediate result that Describe and DescribeTraits fill and that DescribeTypeJson and
// TraitsXml render. An empty base means the XML form writes no base attribute.
struct Description {
    std::u16string name, base;
    bool isDynamic = false, isFinal = false, isStatic = false;
    std::vector<std::u16string> bases, interfaces;
    std::vector<Param> constructor;
    bool hasConstructor = false;
    std::vector<Member> members;
    std::vector<Metadata> metadata;
};

constexpr const char16_t* kAs3Uri = u"http://adobe.com/AS3/2006/builtin";

// A null class yields "*", the same text used for an untyped slot, parameter or return.
std::u16string NameOfClass(Machine& m, ClassObject* cls) { return cls ? m.ClassName(cls, true) : u"*"; }

// A native declaration's parameter list: "String,int=" (an optional one ends in "=").
std::vector<Param> ParseParams(const char* text) {
    // Each comma-separated piece becomes one Param. For "String,int=", the first pass takes
    // "String" (not optional) and leaves "int=", and the second pass strips the '=' and marks
    // "int" optional. Empty text gives an empty list.
    std::vector<Param> r;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view one = rest.substr(0, comma);
        Param p;
        p.optional = !one.empty() && one.back() == '=';
        if (p.optional) one.remove_suffix(1);
        p.type = Utf8ToUtf16(std::string(one));
        r.push_back(std::move(p));
        // A missing comma ends the loop, so a trailing comma ("String,") adds nothing more.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return r;
}

// Only these five kinds have a fixed name. Any other kind gives nullptr, and the caller then looks
// at the member's value instead.
const char* BuiltinTypeName(BuiltinType t) {
    switch (t) {
    case BuiltinType::Int: return "int";
    case BuiltinType::UInt: return "uint";
    case BuiltinType::Number: return "Number";
    case BuiltinType::String: return "String";
    case BuiltinType::Boolean: return "Boolean";
    default: return nullptr;
    }
}

// Builds the type's text recursively. A parameterised type renders as base ".<" params ">", so a
// base naming Vector with one parameter naming int gives "Vector.<int>". A non-empty namespace URI
// is prefixed as "uri::name". A null multiname or one without a name reads as "*".
std::u16string TypeName(const Multiname* mn) {
    if (!mn) return u"*";
    if (mn->typeBase) {
        std::u16string s = TypeName(mn->typeBase) + u".<";
        for (size_t i = 0; i < mn->typeParams.size(); ++i) s += (i ? u"," : u"") + TypeName(mn->typeParams[i]);
        return s + u">";
    }
    if (!mn->name) return u"*";
    std::u16string name = mn->name->text();
    if (mn->ns && mn->ns->uri() && !mn->ns->uri()->empty()) return mn->ns->uri()->text() + u"::" + name;
    return name;
}

// Where a class of the bytecode was defined: its unit and index there.
bool FindInUnit(ClassObject* cls, AbcUnit*& unit, uint32_t& index) {
    // Native classes and classes without an initializer unit have no bytecode entry. Otherwise
    // every instance of the unit is scanned until ClassAt returns this class, and the comma
    // expression stores the index before returning true.
    if (!cls || cls->native || !cls->init || !cls->init->unit) return false;
    unit = cls->init->unit;
    for (uint32_t i = 0; i < unit->file().instances.size(); ++i)
        if (unit->ClassAt(i) == cls) return index = i, true;
    return false;
}

// Metadata indices outside the unit's table are skipped. An item whose key index is 0 gets an
// empty key, as with a keyless argument.
std::vector<Metadata> MetadataOf(AbcUnit* unit, const std::vector<uint32_t>& indices) {
    std::vector<Metadata> r;
    const AbcFile& f = unit->file();
    for (uint32_t i : indices) {
        if (i >= f.metadata.size()) continue;
        const AbcMetadata& md = f.metadata[i];
        Metadata d;
        d.name = unit->StringAt(md.name)->text();
        for (auto [key, value] : md.items)
            d.args.emplace_back(key ? unit->StringAt(key)->text() : u"", unit->StringAt(value)->text());
        r.push_back(std::move(d));
    }
    return r;
}

std::vector<Param> ParamsOf(AbcUnit* unit, uint32_t method) {
    std::vector<Param> r;
    if (method >= unit->file().methods.size()) return r;
    const AbcMethod& am = unit->file().methods[method];
    // The optional parameters are the trailing ones, one per recorded default. With 3 parameters
    // and 1 default, firstOptional is 2, so only the third is optional. The min keeps the
    // subtraction from wrapping when more defaults than parameters are recorded.
    size_t firstOptional = am.paramTypes.size() - std::min(am.optional.size(), am.paramTypes.size());
    for (size_t i = 0; i < am.paramTypes.size(); ++i)
        r.push_back({am.paramTypes[i] ? TypeName(&unit->MultinameAt(am.paramTypes[i])) : u"*", i >= firstOptional});
    return r;
}

std::u16string ReturnTypeOf(AbcUnit* unit, uint32_t method) {
    // An out-of-range method index or a return type index of 0 both give "*".
    if (method >= unit->file().methods.size()) return u"*";
    uint32_t t = unit->file().methods[method].returnType;
    return t ? TypeName(&unit->MultinameAt(t)) : u"*";
}

// Collects members, the most derived declaration of each name first.
class Collector {
public:
    // Callers add the most derived class first. Add keeps the first entry for each
    // namespace-and-name key, so a base's declaration of an overridden name is dropped, except
    // that a base's accessor half can complete the derived one. members_ keeps insertion order,
    // which is the order both outputs list members in.
    explicit Collector(Machine& m) : m_(m) {}

    void AddTraits(AbcUnit* unit, const std::vector<AbcTrait>& traits, const std::u16string& declaredBy) {
        for (const AbcTrait& t : traits) {
            const Multiname& mn = unit->MultinameAt(t.name);
            // Only names in public-kind namespaces are reported; names in every other namespace
            // kind are skipped here.
            if (!mn.name || !mn.ns || mn.ns->type() != NsType::Public) continue;
            std::u16string uri = mn.ns->uri() ? mn.ns->uri()->text() : u"";
            Member member;
            member.name = mn.name->text();
            member.uri = uri;
            member.declaredBy = declaredBy;
            member.metadata = MetadataOf(unit, t.metadata);
            switch (t.kind) {
            case TraitKind::Slot:
            case TraitKind::Const:
                member.kind = t.kind == TraitKind::Const ? Member::Kind::Constant : Member::Kind::Variable;
                member.type = t.typeName ? TypeName(&unit->MultinameAt(t.typeName)) : u"*";
                break;
            case TraitKind::Method:
                member.kind = Member::Kind::Method;
                member.type = ReturnTypeOf(unit, t.index);
                member.params = ParamsOf(unit, t.index);
                break;
            case TraitKind::Getter:
            case TraitKind::Setter: {
                member.kind = Member::Kind::Accessor;
                bool getter = t.kind == TraitKind::Getter;
                std::vector<Param> params = ParamsOf(unit, t.index);
                // A setter has no return type worth reporting, so its type is taken from its first
                // parameter, or "*" if it has none.
                member.type = getter ? ReturnTypeOf(unit, t.index) : params.empty() ? u"*" : params[0].type;
                member.readable = getter;
                member.writable = !getter;
                break;
            }
            // This continue applies to the enclosing for loop, so other trait kinds (such as
            // classes) are never added.
            default: continue;
            }
            Add(std::move(member));
        }
    }

    void AddNative(const NativeClass& spec, bool statics, const std::u16string& declaredBy) {
        // Redeclarations are recorded only for the instance side. They are recorded before this
        // class's members are added, so they also apply to members that arrive later from its
        // bases.
        if (!statics)
            for (const char* name : spec.redeclares) redeclared_.emplace(Utf8ToUtf16(name), declaredBy);
        for (const NativeMember& nm : spec.members) {
            // Members flagged kProto without kAS3, undeclared members, members on the other side
            // (static vs instance), and members newer than the movie's swfVersion are left out.
            if ((nm.flags & kProto) && !(nm.flags & kAS3)) continue;
            if (nm.flags & kUndeclared) continue;
            if (bool(nm.flags & kStatic) != statics || nm.since > m_.swfVersion) continue;
            Member member;
            member.name = Utf8ToUtf16(nm.name);
            // An explicit namespace wins. Otherwise, instance members flagged kAS3 get the AS3
            // URI, and everything else gets an empty URI.
            member.uri = nm.ns ? Utf8ToUtf16(nm.ns) : (nm.flags & kAS3) && !statics ? kAs3Uri : u"";
            member.declaredBy = declaredBy;
            member.builtin = true;
            member.type = nm.returnType ? Utf8ToUtf16(nm.returnType) : u"*";
            switch (nm.kind) {
            case MemberKind::Method:
                member.kind = Member::Kind::Method;
                // Without a parameter text, length untyped parameters are made, and those at or
                // after required are optional. With length 3 and required 1, the first is required
                // and the other two are optional.
                if (nm.params) member.params = ParseParams(nm.params);
                else
                    for (int i = 0; i < nm.length; ++i) member.params.push_back({u"*", uint32_t(i) >= nm.required});
                break;
            case MemberKind::Getter:
            case MemberKind::Setter:
                // Such a getter/setter pair is shown as one variable: the getter becomes the entry
                // and the setter is skipped, since continue leaves the member loop without calling
                // Add.
                if (nm.flags & kDeclaredVariable) {
                    if (nm.kind == MemberKind::Setter) continue;
                    member.kind = Member::Kind::Variable;
                    break;
                }
                member.kind = Member::Kind::Accessor;
                member.readable = nm.kind == MemberKind::Getter;
                member.writable = !member.readable;
                break;
            case MemberKind::Var:
            case MemberKind::Const:
                member.kind = nm.kind == MemberKind::Const ? Member::Kind::Constant : Member::Kind::Variable;
                // The reverse case: a var or const shown as an accessor, readonly for a const and
                // readwrite for a var.
                if (nm.flags & kDeclaredAccessor) {
                    member.kind = Member::Kind::Accessor;
                    member.readable = true;
                    member.writable = nm.kind == MemberKind::Var;
                }
                // An explicit returnType, already stored above, takes precedence. Next comes the
                // declared builtin type, and last the kind of the value the member's value
                // function produces, where the first matching test wins.
                if (nm.returnType) break;
                if (const char* declared = BuiltinTypeName(nm.type)) {
                    member.type = Utf8ToUtf16(declared);
                } else if (nm.value) {
                    Value v = nm.value(m_);
                    member.type = v.IsInt() ? u"int" : v.IsNumber() ? u"Number" : v.IsString() ? u"String"
                                  : v.IsBool()                      ? u"Boolean"
                                                                    : u"*";
                }
                break;
            }
            Add(std::move(member));
        }
    }

    // Moves the list out, so the collector is empty afterwards and only the first call returns
    // members.
    std::vector<Member> Take() { return std::move(members_); }

private:
    void Add(Member member) {
        // The key joins URI and name, so the same name in two namespaces gives two members.
        std::u16string key = member.uri + u"::" + member.name;
        auto it = index_.find(key);
        if (it == index_.end()) {
            // Only a name's first, most derived sighting can take the redeclaring class as its
            // declaredBy, and only for names without a URI.
            if (member.uri.empty())
                if (auto r = redeclared_.find(member.name); r != redeclared_.end()) member.declaredBy = r->second;
            index_.emplace(key, members_.size());
            members_.push_back(std::move(member));
            return;
        }
        // A base's getter or setter completes the derived class's accessor.
        Member& known = members_[it->second];
        if (known.kind == Member::Kind::Accessor && member.kind == Member::Kind::Accessor) {
            // The most derived getter and setter make one accessor, with the metadata of both.
            if ((member.readable && !known.readable) || (member.writable && !known.writable))
                known.metadata.insert(known.metadata.end(), member.metadata.begin(), member.metadata.end());
            known.readable |= member.readable;
            known.writable |= member.writable;
            // A derived setter with no parameter type leaves "*", which the base's half can then
            // replace.
            if (known.type == u"*") known.type = member.type;
        }
    }

    Machine& m_;
    std::vector<Member> members_;
    std::map<std::u16string, size_t> index_;
    // Names a more derived class redeclares, and that class (the most derived one wins).
    std::map<std::u16string, std::u16string> redeclared_;
};

// The instance side of cls (statics false) or its class object's side.
void DescribeTraits(Machine& m, ClassObject* cls, bool statics, uint32_t flags, Description& d) {
    // Members collected here pass a final filter on namespace URIs and on AS3 builtins before
    // being copied into d.
    Collector c(m);
    std::set<std::u16string> hiddenUris;
    if (statics) {
        AbcUnit* unit;
        uint32_t index;
        // On the class side, a bytecode class contributes its static traits, while a native class
        // contributes its static native members.
        if (FindInUnit(cls, unit, index)) c.AddTraits(unit, unit->file().classes[index].traits, NameOfClass(m, cls));
        else if (cls->native) c.AddNative(*cls->native, true, NameOfClass(m, cls));
        // The bases listed for a class object are the chain starting at the Class class itself.
        // Native instance members of that chain are added too, except those of Object.
        for (ClassObject* k = m.classClass(); k; k = k->base()) {
            d.bases.push_back(NameOfClass(m, k));
            if (k->native && k != m.objectClass()) c.AddNative(*k->native, false, NameOfClass(m, k));
        }
    } else {
        for (ClassObject* k = cls; k; k = k->base()) {
            if (k != cls) d.bases.push_back(NameOfClass(m, k));
            // With kHideObject, Object's members are skipped, but its name was already pushed to
            // bases.
            if (k == m.objectClass() && (flags & kHideObject)) continue;
            AbcUnit* unit;
            uint32_t index;
            if (FindInUnit(k, unit, index)) {
                const AbcInstance& inst = unit->file().instances[index];
                c.AddTraits(unit, inst.traits, NameOfClass(m, k));
                // With kHideNsUriMethods, every non-empty public-kind URI used by a bytecode base
                // class is remembered. Methods and accessors in those URIs are then dropped for
                // all classes, including cls itself.
                if (k != cls && (flags & kHideNsUriMethods))
                    for (const AbcTrait& t : inst.traits) {
                        const Multiname& mn = unit->MultinameAt(t.name);
                        if (mn.ns && mn.ns->type() == NsType::Public && mn.ns->uri() && !mn.ns->uri()->empty())
                            hiddenUris.insert(mn.ns->uri()->text());
                    }
            } else if (k->native) {
                c.AddNative(*k->native, false, NameOfClass(m, k));
            }
        }
        // Interfaces come from cls's instance traits; they are not walked through the bases here.
        for (ClassObject* i : cls->instanceTraits()->interfaces) d.interfaces.push_back(NameOfClass(m, i));
        AbcUnit* unit;
        uint32_t index;
        // A native constructor description wins over bytecode. hasConstructor is set only when
        // there is at least one parameter, so a constructor without parameters is not reported.
        if (cls->native && cls->native->constructorParams) {
            d.constructor = ParseParams(cls->native->constructorParams);
            d.hasConstructor = !d.constructor.empty();
        } else if (FindInUnit(cls, unit, index)) {
            d.constructor = ParamsOf(unit, unit->file().instances[index].init);
            d.hasConstructor = !d.constructor.empty();
            // The class's own metadata sits on the trait that defines it.
            for (const AbcScript& s : unit->file().scripts)
                for (const AbcTrait& t : s.traits)
                    if (t.kind == TraitKind::Class && t.index == index) d.metadata = MetadataOf(unit, t.metadata);
        }
    }
    for (Member& member : c.Take()) {
        bool methodLike = member.kind == Member::Kind::Method || member.kind == Member::Kind::Accessor;
        // This drops methods and accessors whose URI a base class uses; variables and constants
        // with the same URI stay.
        if (methodLike && !member.uri.empty() && hiddenUris.count(member.uri)) continue;
        // For newer movies the player's own classes keep their AS3-namespace methods out
        // of sight; version 17 movies still see them.
        constexpr uint8_t kBuiltinAs3HiddenSince = 18;
        // With the flag set, a movie of version 17 still sees builtin AS3-namespace members, and
        // one of version 18 or later does not.
        if ((flags & kHideNsUriMethods) && m.swfVersion >= kBuiltinAs3HiddenSince && member.builtin &&
            member.uri == kAs3Uri)
            continue;
        d.members.push_back(std::move(member));
    }
}

// The description of a value, or false when there is none (USE_ITRAITS on a non-class).
bool Describe(Machine& m, const Value& v, uint32_t flags, Description& d) {
    ClassObject* cls;
    // Class objects are recognised by their traits. With kUseItraits, any other value has no
    // description.
    bool isClass = v.IsObject() && v.AsObject()->traits()->isClassTraits;
    // As getQualifiedClassName: the reference kept whole numbers below 2^28 as ints.
    constexpr int32_t kTaggedLimit = 1 << 28;
    if (isClass) cls = v.AsObject()->classObject();
    else if (flags & kUseItraits) return false;
    else if (v.IsInt() && v.AsNumber() >= -kTaggedLimit && v.AsNumber() < kTaggedLimit) cls = m.FindClass(std::string_view("int"));
    else cls = m.ClassOf(v);
    // Values with no class (null, or otherwise void) are described by name only, marked final, and
    // given no traits.
    if (!cls) {
        d.name = v.IsNull() ? u"null" : u"void";
        d.isFinal = true;
        return true;
    }
    // A class value with kUseItraits describes the class's instances, so name and base are those
    // of the instance side.
    bool statics = isClass && !(flags & kUseItraits);
    d.name = NameOfClass(m, cls);
    d.isStatic = statics;
    Traits* t = cls->instanceTraits();
    // The class side is always reported as dynamic and final, with base "Class".
    d.isDynamic = statics || t->dynamic;
    d.isFinal = statics || t->isFinal;
    d.base = statics ? u"Class" : cls->base() ? NameOfClass(m, cls->base()) : u"";
    if (flags & kIncludeTraits) DescribeTraits(m, cls, statics, flags, d);
    return true;
}

// --- describeTypeJSON ---

Value StrOrNull(Machine& m, const std::u16string& s) { return s.empty() ? Value::Null() : Str(m, s); }

// Produces [{name, value: [{key, value}, ...]}, ...] in list order.
Value MetadataJson(Machine& m, const std::vector<Metadata>& list) {
    Ref<ArrayObject> a = m.NewArray();
    for (const Metadata& md : list) {
        Value o = Value::Obj(m.NewObject());
        m.Set(o, "name", Str(m, md.name));
        Ref<ArrayObject> args = m.NewArray();
        for (auto& [key, value] : md.args) {
            Value arg = Value::Obj(m.NewObject());
            m.Set(arg, "key", Str(m, key));
            m.Set(arg, "value", Str(m, value));
            args->Push(m, arg);
        }
        m.Set(o, "value", Value::Obj(args));
        a->Push(m, o);
    }
    return Value::Obj(a);
}

Value ParamsJson(Machine& m, const std::vector<Param>& params) {
    Ref<ArrayObject> a = m.NewArray();
    for (const Param& p : params) {
        Value o = Value::Obj(m.NewObject());
        m.Set(o, "type", Str(m, p.type));
        m.Set(o, "optional", Value::Bool(p.optional));
        a->Push(m, o);
    }
    return Value::Obj(a);
}

Value NamesJson(Machine& m, const std::vector<std::u16string>& names) {
    Ref<ArrayObject> a = m.NewArray();
    for (const std::u16string& n : names) a->Push(m, Str(m, n));
    return Value::Obj(a);
}

// The flags come from the second argument via ToUint32. The result is null when Describe returns
// false, and "traits" is null without kIncludeTraits.
Value DescribeTypeJson(Machine& m, const Value&, Args args) {
    uint32_t flags = m.ToUint32(args[1]);
    Description d;
    if (!Describe(m, args[0], flags, d)) return Value::Null();
    Value o = Value::Obj(m.NewObject());
    m.Set(o, "name", Str(m, d.name));
    m.Set(o, "isDynamic", Value::Bool(d.isDynamic));
    m.Set(o, "isFinal", Value::Bool(d.isFinal));
    m.Set(o, "isStatic", Value::Bool(d.isStatic));
    if (!(flags & kIncludeTraits)) {
        m.Set(o, "traits", Value::Null());
        return o;
    }
    Value traits = Value::Obj(m.NewObject());
    bool withMetadata = flags & kIncludeMetadata;
    // Builds one traits section from d.members in collector order, keeping members of either given
    // kind. A section whose flag is clear is null.
    auto section = [&](const char* name, uint32_t flag, Member::Kind k1, Member::Kind k2) {
        if (!(flags & flag)) return m.Set(traits, name, Value::Null());
        Ref<ArrayObject> a = m.NewArray();
        for (const Member& member : d.members) {
            if (member.kind != k1 && member.kind != k2) continue;
            Value e = Value::Obj(m.NewObject());
            m.Set(e, "name", Str(m, member.name));
            m.Set(e, "uri", StrOrNull(m, member.uri));
            m.Set(e, "metadata", withMetadata ? MetadataJson(m, member.metadata) : Value::Null());
            // Methods carry declaredBy, returnType and parameters. Accessors carry type, access
            // and declaredBy. Variables and constants carry only type and access.
            if (member.kind == Member::Kind::Method) {
                m.Set(e, "declaredBy", Str(m, member.declaredBy));
                m.Set(e, "returnType", Str(m, member.type));
                m.Set(e, "parameters", ParamsJson(m, member.params));
            } else {
                m.Set(e, "type", Str(m, member.type));
                // Constants are readonly and variables readwrite. Accessors follow their merged
                // readable and writable bits.
                const char* access = member.kind == Member::Kind::Constant ? "readonly"
                                     : member.kind == Member::Kind::Variable
                                         ? "readwrite"
                                         : member.readable && member.writable ? "readwrite"
                                           : member.readable                  ? "readonly"
                                                                              : "writeonly";
                m.Set(e, "access", Ascii(m, access));
                if (member.kind == Member::Kind::Accessor) m.Set(e, "declaredBy", Str(m, member.declaredBy));
            }
            a->Push(m, e);
        }
        m.Set(traits, name, Value::Obj(a));
    };
    m.Set(traits, "bases", flags & kIncludeBases ? NamesJson(m, d.bases) : Value::Null());
    m.Set(traits, "interfaces", flags & kIncludeInterfaces ? NamesJson(m, d.interfaces) : Value::Null());
    // The constructor is null both when its flag is clear and when it has no parameters.
    m.Set(traits, "constructor",
          (flags & kIncludeConstructor) && d.hasConstructor ? ParamsJson(m, d.constructor) : Value::Null());
    section("variables", kIncludeVariables, Member::Kind::Variable, Member::Kind::Constant);
    section("accessors", kIncludeAccessors, Member::Kind::Accessor, Member::Kind::Accessor);
    section("methods", kIncludeMethods, Member::Kind::Method, Member::Kind::Method);
    m.Set(traits, "metadata", withMetadata ? MetadataJson(m, d.metadata) : Value::Null());
    m.Set(o, "traits", traits);
    return o;
}

// --- describeType ---

std::u16string Attr(const char* name, const std::u16string& value) {
    // Each attribute starts with a space so attributes can be concatenated directly. &, <, > and "
    // are escaped, so a value a<b is written as a&lt;b.
    std::u16string s = u" " + Utf8ToUtf16(name) + u"=\"";
    for (char16_t c : value) {
        switch (c) {
        case u'&': s += u"&amp;"; break;
        case u'<': s += u"&lt;"; break;
        case u'>': s += u"&gt;"; break;
        case u'"': s += u"&quot;"; break;
        default: s += c;
        }
    }
    return s + u"\"";
}

std::u16string MetadataXml(const std::vector<Metadata>& list) {
    std::u16string s;
    for (const Metadata& md : list) {
        s += u"<metadata" + Attr("name", md.name) + u">";
        for (auto& [key, value] : md.args) s += u"<arg" + Attr("key", key) + Attr("value", value) + u"/>";
        s += u"</metadata>";
    }
    return s;
}

std::u16string ParamsXml(const std::vector<Param>& params) {
    std::u16string s;
    // Indices are 1-based, so the first parameter is written with index="1".
    for (size_t i = 0; i < params.size(); ++i)
        s += u"<parameter" + Attr("index", IntToText(int64_t(i) + 1)) + Attr("type", params[i].type) +
             Attr("optional", params[i].optional ? u"true" : u"false") + u"/>";
    return s;
}

// A member element; children (parameters, metadata) make it an open element.
std::u16string Element(const char* tag, std::u16string attrs, const std::u16string& children) {
    std::u16string open = u"<" + Utf8ToUtf16(tag) + attrs;
    // With no children the element closes itself, for example <variable .../>.
    return children.empty() ? open + u"/>" : open + u">" + children + u"</" + Utf8ToUtf16(tag) + u">";
}

// Writes bases, interfaces, constructor, members and finally the class's own metadata. The
// per-section flags are not consulted here; output depends only on what DescribeTraits collected.
std::u16string TraitsXml(const Description& d) {
    std::u16string s;
    for (const std::u16string& b : d.bases) s += u"<extendsClass" + Attr("type", b) + u"/>";
    for (const std::u16string& i : d.interfaces) s += u"<implementsInterface" + Attr("type", i) + u"/>";
    if (d.hasConstructor) s += u"<constructor>" + ParamsXml(d.constructor) + u"</constructor>";
    for (const Member& member : d.members) {
        // The uri attribute appears only when the URI is non-empty.
        std::u16string uri = member.uri.empty() ? u"" : Attr("uri", member.uri);
        std::u16string metadata = MetadataXml(member.metadata);
        switch (member.kind) {
        case Member::Kind::Variable:
        case Member::Kind::Constant:
            // Variables and constants carry no declaredBy attribute, unlike accessors and methods.
            s += Element(member.kind == Member::Kind::Constant ? "constant" : "variable",
                         Attr("name", member.name) + Attr("type", member.type) + uri, metadata);
            break;
        case Member::Kind::Accessor: {
            const char16_t* access = member.readable && member.writable ? u"readwrite"
                                     : member.readable                  ? u"readonly"
                                                                        : u"writeonly";
            s += Element("accessor",
                         Attr("name", member.name) + Attr("access", access) + Attr("type", member.type) +
                             Attr("declaredBy", member.declaredBy) + uri,
                         metadata);
            break;
        }
        case Member::Kind::Method:
            s += Element("method",
                         Attr("name", member.name) + Attr("declaredBy", member.declaredBy) +
                             Attr("returnType", member.type) + uri,
                         ParamsXml(member.params) + metadata);
            break;
        }
    }
    return s + MetadataXml(d.metadata);
}

// Builds the XML text and returns an XML object constructed from it. Describe's return value is
// not checked here.
Value DescribeTypeXmlWithFlags(Machine& m, const Value& v, uint32_t flags) {
    Description d;
    Describe(m, v, flags, d);
    std::u16string s = u"<type" + Attr("name", d.name);
    if (!d.base.empty()) s += Attr("base", d.base);
    s += Attr("isDynamic", d.isDynamic ? u"true" : u"false") + Attr("isFinal", d.isFinal ? u"true" : u"false") +
         Attr("isStatic", d.isStatic ? u"true" : u"false") + u">";
    s += TraitsXml(d);
    // For a class value, a factory element follows. It describes the instance side through a
    // second Describe with kUseItraits added.
    if (d.isStatic) {
        Description factory;
        Describe(m, v, flags | kUseItraits, factory);
        s += u"<factory" + Attr("type", factory.name) + u">" + TraitsXml(factory) + u"</factory>";
    }
    s += u"</type>";
    Value text = Str(m, std::move(s));
    return m.Construct(Value::Obj(m.FindClass("XML")), Args(&text, 1));
}

// describeType always uses kFlash10Flags.
Value DescribeTypeXml(Machine& m, const Value&, Args args) { return DescribeTypeXmlWithFlags(m, args[0], kFlash10Flags); }

// The shell's form takes the flags that describeType fixes.
Value DescribeTypeXmlFlags(Machine& m, const Value&, Args args) {
    // Without a second argument, the flags default to kFlash10Flags.
    return DescribeTypeXmlWithFlags(m, args[0], args.size() > 1 ? m.ToUint32(args[1]) : kFlash10Flags);
}

}  // namespace

// Registers the three entry points and publishes each Flags value as an int constant under the
// same name the flags use.
AVM2_NATIVES(describe_type) {
    registry.Add(NativeFunction{"avmplus::describeTypeJSON", DescribeTypeJson, 2});
    registry.Add(NativeFunction{"flash.utils::describeType", DescribeTypeXml, 1});
    registry.Add(NativeFunction{"avmplus::describeType", DescribeTypeXmlFlags, 1});
    registry.Add(NativeValue{"avmplus::HIDE_NSURI_METHODS", [](Machine&) { return Value::Int(kHideNsUriMethods); }});
    registry.Add(NativeValue{"avmplus::INCLUDE_BASES", [](Machine&) { return Value::Int(kIncludeBases); }});
    registry.Add(NativeValue{"avmplus::INCLUDE_INTERFACES", [](Machine&) { return Value::Int(kIncludeInterfaces); }});
    registry.Add(NativeValue{"avmplus::INCLUDE_VARIABLES", [](Machine&) { return Value::Int(kIncludeVariables); }});
    registry.Add(NativeValue{"avmplus::INCLUDE_ACCESSORS", [](Machine&) { return Value::Int(kIncludeAccessors); }});
    registry.Add(NativeValue{"avmplus::INCLUDE_METHODS", [](Machine&) { return Value::Int(kIncludeMethods); }});
    registry.Add(NativeValue{"avmplus::INCLUDE_METADATA", [](Machine&) { return Value::Int(kIncludeMetadata); }});
    registry.Add(NativeValue{"avmplus::INCLUDE_CONSTRUCTOR", [](Machine&) { return Value::Int(kIncludeConstructor); }});
    registry.Add(NativeValue{"avmplus::INCLUDE_TRAITS", [](Machine&) { return Value::Int(kIncludeTraits); }});
    registry.Add(NativeValue{"avmplus::USE_ITRAITS", [](Machine&) { return Value::Int(kUseItraits); }});
    registry.Add(NativeValue{"avmplus::HIDE_OBJECT", [](Machine&) { return Value::Int(kHideObject); }});
    registry.Add(NativeValue{"avmplus::FLASH10_FLAGS", [](Machine&) { return Value::Int(kFlash10Flags); }});
}

}  // namespace flash::avm2
