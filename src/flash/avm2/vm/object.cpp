/*
 * Implements the base object model. An Object has fixed slots laid out by its traits, plus an
 * optional table of dynamic properties that keeps insertion order and finds keys through a hash
 * index. for-in walks that table with 1-based cursors: NextIndex advances, and NameAt and ValueAt
 * read the entry before the cursor. Function, class and namespace objects override calling,
 * construction, enumeration or tracing. Trace reports every held object to the heap's tracer, and
 * ClearRefs releases the same references.
 */
#include "flash/avm2/vm/object.h"

#include "flash/avm2/vm/machine.h"
#include "flash/avm2/vm/number_text.h"

namespace flash::avm2 {

namespace {
// Args::operator[] returns a reference, so the undefined value for a missing argument needs static
// lifetime.
const Value kUndefined;

// Only object values are handed to the tracer; other values are passed over.
void TraceValue(Tracer& t, const Value& v) {
    if (v.IsObject()) t.Visit(v.AsObject());
}
}  // namespace

// Reading past the last argument gives undefined, so natives can read optional arguments without
// checking size().
const Value& Args::operator[](size_t i) const { return i < n_ ? p_[i] : kUndefined; }

// --- DynamicProperties ---

Value* DynamicProperties::Find(const String* key) {
    // index_ maps a key to the position of its entry in entries_. The returned pointer lasts only
    // until the next Set, which may grow or compact the vector.
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

const DynamicProperties::Entry* DynamicProperties::FindEntry(const String* key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

DynamicProperties::Entry* DynamicProperties::FindEntry(const String* key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

// An existing key keeps its position and enumerable flag and only takes the new value; a new key
// is appended and enumerable, so enumeration follows insertion order.
void DynamicProperties::Set(String* key, Value v) {
    auto it = index_.find(key);
    if (it != index_.end()) {
        entries_[it->second].value = std::move(v);
        return;
    }
    // Many deletions leave holes; close them up once they outnumber the entries.
    if (deleted_ > 16 && deleted_ > entries_.size() / 2) {
        std::vector<Entry> kept;
        kept.reserve(entries_.size() - deleted_);
        for (Entry& e : entries_)
            if (e.key) kept.push_back(std::move(e));
        entries_ = std::move(kept);
        index_.clear();
        // Positions changed, so the index is rebuilt from scratch.
        for (uint32_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
        deleted_ = 0;
    }
    index_.emplace(Ref<String>(key), static_cast<uint32_t>(entries_.size()));
    entries_.push_back({Ref<String>(key), std::move(v), true});
}

bool DynamicProperties::Remove(const String* key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    // The entry stays in place as a hole with a null key and an undefined value, so later
    // positions and cursors do not move.
    Entry& e = entries_[it->second];
    index_.erase(it);
    e.key = nullptr;
    e.value = Value();
    ++deleted_;
    return true;
}

// --- Object ---

Object::Object(Machine& m, Traits* traits, Object* proto) : Cell(m.heap()), traits_(traits), proto_(proto) {
    // One slot per SlotInfo, in order, so a slot's index in slots_ is its index in the traits.
    if (!traits_->slots.empty()) {
        slots_.reserve(traits_->slots.size());
        for (const SlotInfo& s : traits_->slots) slots_.push_back(s.initial);
    }
}

Object::~Object() = default;

DynamicProperties& Object::EnsureDynamic() {
    if (!dyn_) dyn_ = std::make_unique<DynamicProperties>();
    return *dyn_;
}

// Keys are not traced; only the prototype, slot values and dynamic values are.
void Object::TraceBase(Tracer& t) {
    if (proto_) t.Visit(proto_.get());
    for (const Value& v : slots_) TraceValue(t, v);
    if (dyn_) dyn_->ForEachValue([&](const Value& v) { TraceValue(t, v); });
}

void Object::ClearBase() {
    proto_ = nullptr;
    slots_.clear();
    if (dyn_) dyn_->Clear();
}

void Object::Trace(Tracer& t) { TraceBase(t); }
void Object::ClearRefs() { ClearBase(); }

bool Object::GetDynamic(Machine& m, const PropName& n, Value& out) {
    // Only public, non-attribute names live in the dynamic table. When the name has no static
    // local name, the runtime key is turned into a string by KeyString, which takes a mutable
    // PropName, hence the const_cast.
    if (!dyn_ || !n.hasPublic || n.attribute) return false;
    String* key = n.name ? n.name : m.KeyString(const_cast<PropName&>(n));
    if (Value* v = dyn_->Find(key)) {
        out = *v;
        return true;
    }
    return false;
}

bool Object::SetDynamic(Machine& m, const PropName& n, const Value& v) {
    // Unlike reads, a write fails on a sealed object; it also fails when no key string can be made
    // from the runtime name.
    if (!traits_->dynamic || !n.hasPublic || n.attribute) return false;
    String* key = n.name ? n.name : m.KeyString(const_cast<PropName&>(n));
    if (!key) return false;
    EnsureDynamic().Set(key, v);
    return true;
}

bool Object::HasDynamic(Machine& m, const PropName& n) {
    if (!dyn_ || !n.hasPublic || n.attribute) return false;
    String* key = n.name ? n.name : m.KeyString(const_cast<PropName&>(n));
    return dyn_->Find(key) != nullptr;
}

bool Object::DeleteDynamic(Machine& m, const PropName& n) {
    // Deleting what a sealed object cannot have fails; on a dynamic one it is done.
    if (!traits_->dynamic) return false;
    // There is no table, or the name cannot be dynamic, so there is nothing to remove and the
    // delete counts as done.
    if (!dyn_ || !n.hasPublic || n.attribute) return true;
    String* key = n.name ? n.name : m.KeyString(const_cast<PropName&>(n));
    // Remove's result is ignored: deleting an absent key on a dynamic object still reports
    // success.
    dyn_->Remove(key);
    return true;
}

// Cursor 0 starts an enumeration and a return of 0 ends it. Given entries [a, hole, c], NextIndex
// gives 1, then 3 (the hole is skipped), then 0.
uint32_t Object::NextIndex(Machine&, uint32_t index) {
    if (!dyn_) return 0;
    for (size_t i = index; i < dyn_->Capacity(); ++i) {
        const DynamicProperties::Entry* e = dyn_->At(i);
        if (e && e->enumerable) return static_cast<uint32_t>(i + 1);
    }
    return 0;
}

namespace {

// A name that is the text of a non-negative integer in canonical form ("0", "17"), as the
// reference player keeps such names: as numbers, which for-in then gives back.
bool IsIndexName(const String& s, uint32_t& out) {
    const std::u16string& t = s.text();
    // The ten-digit limit keeps v within uint64_t. "017" is rejected for its leading zero, and ""
    // is rejected outright.
    if (t.empty() || t.size() > 10 || (t.size() > 1 && t[0] == u'0')) return false;
    uint64_t v = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    // "2147483648" is over the limit and stays a string, so the cast to int32_t below cannot go
    // negative.
    if (v > 0x7FFFFFFF) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

Value Object::NameAt(Machine&, uint32_t index) {
    // Cursor 0, or an object without a table, names nothing and gives undefined.
    const DynamicProperties::Entry* e = dyn_ && index > 0 ? dyn_->At(index - 1) : nullptr;
    if (!e) return Value();
    uint32_t i;
    if (IsIndexName(*e->key, i)) return Value::Int(static_cast<int32_t>(i));
    return Value::Str(e->key);
}

Value Object::ValueAt(Machine&, uint32_t index) {
    const DynamicProperties::Entry* e = dyn_ && index > 0 ? dyn_->At(index - 1) : nullptr;
    return e ? e->value : Value();
}

bool Object::IsEnumerable(Machine& m, const PropName& n) {
    if (!dyn_ || !n.hasPublic) return false;
    String* key = n.name ? n.name : m.KeyString(const_cast<PropName&>(n));
    const DynamicProperties::Entry* e = dyn_->FindEntry(key);
    return e && e->enumerable;
}

void Object::SetEnumerable(Machine& m, const PropName& n, bool enumerable) {
    if (!dyn_ || !n.hasPublic) return;
    String* key = n.name ? n.name : m.KeyString(const_cast<PropName&>(n));
    if (DynamicProperties::Entry* e = dyn_->FindEntry(key)) e->enumerable = enumerable;
}

Value Object::Call(Machine& m, const Value&, Args) {
    // A plain object is not callable, so a call raises TypeError 1006.
    m.Throw(ErrorType::TypeError, 1006, {u"value"});
}

Value Object::Construct(Machine& m, Args) {
    // A plain object cannot be used with new, so construction raises TypeError 1007.
    m.Throw(ErrorType::TypeError, 1007);
}

// --- ScopeChain ---

void ScopeChain::Trace(Tracer& t) {
    for (const Entry& e : entries) TraceValue(t, e.value);
}

// --- FunctionObject ---

FunctionObject::FunctionObject(Machine& m, MethodInfo* method, ScopeChain* scope)
    : Object(m, m.functionClass()->instanceTraits(), m.functionClass()->prototype()), method_(method), scope_(scope) {}

Object* FunctionObject::Prototype(Machine& m) {
    // noPrototype_ stops the prototype from being remade lazily here; only Construct clears it.
    if (!prototype_ && !noPrototype_) {
        Ref<Object> p = m.NewObject();
        prototype_ = p;
        // The constructor property points back without showing in for-in.
        PropName n = m.Public(m.names().constructor.get());
        p->SetDynamic(m, n, Value::Obj(this));
        p->SetEnumerable(m, n, false);
    }
    return prototype_.get();
}

Value FunctionObject::Call(Machine& m, const Value& self, Args args) {
    // A bound function ignores the receiver it is given and always uses boundThis_.
    if (bound_) return m.Invoke(method_, scope_.get(), boundThis_, args, this);
    // A function called without a receiver gets the global object of where it was made.
    if (self.IsNullish() && scope_ && !scope_->entries.empty())
        return m.Invoke(method_, scope_.get(), scope_->entries.front().value, args, this);
    // The built-ins' own functions were made where the built-ins' global is.
    if (self.IsNullish() && method_->native && m.builtins())
        return m.Invoke(method_, scope_.get(), Value::Obj(m.builtins()), args, this);
    return m.Invoke(method_, scope_.get(), self, args, this);
}

Value FunctionObject::Construct(Machine& m, Args args) {
    // Only plain functions construct. Bound functions, methods, accessors and initialisers raise
    // TypeError 1064.
    if (bound_ || method_->role != MethodInfo::Role::Function)
        m.Throw(ErrorType::TypeError, 1064, {m.MethodName(method_)});
    // new makes the function a fresh prototype object where a script took it away.
    noPrototype_ = false;
    // The fresh instance gets Object's instance traits but the function's own prototype, which is
    // made here if it is missing.
    Value self = Value::Obj(new Object(m, m.objectClass()->instanceTraits(), Prototype(m)));
    m.CheckHeap();
    Value result = m.Invoke(method_, scope_.get(), self, args, this);
    // An object returned by the body replaces the fresh instance; a primitive result such as 5 is
    // dropped and the instance is returned.
    return result.IsObject() ? result : self;
}

void FunctionObject::Trace(Tracer& t) {
    TraceBase(t);
    if (scope_) t.Visit(scope_.get());
    TraceValue(t, boundThis_);
    if (prototype_) t.Visit(prototype_.get());
}

void FunctionObject::ClearRefs() {
    ClearBase();
    scope_ = nullptr;
    boundThis_ = Value();
    prototype_ = nullptr;
}

// --- ClassObject ---

ClassObject::ClassObject(Machine& m, Traits* classTraits, Traits* instanceTraits, ClassObject* base)
    : Object(m, classTraits, m.classClass() ? m.classClass()->prototype() : nullptr),
      instanceTraits_(instanceTraits),
      base_(base) {}

Value ClassObject::Call(Machine& m, const Value&, Args args) {
    // A native call hook takes over completely. Otherwise calling a class coerces exactly one
    // argument to it, and a call with no arguments raises ArgumentError 1112 with "0".
    if (native && native->call) return native->call(m, Value::Obj(this), args);
    if (args.size() != 1) m.Throw(ErrorType::ArgumentError, 1112, {IntToText(static_cast<int64_t>(args.size()))});
    return m.Coerce(args[0], this);
}

Value ClassObject::Construct(Machine& m, Args args) {
    // Interfaces never construct. One from the bytecode with a bodiless initialiser raises
    // VerifyError 1001; every other one raises TypeError 1115.
    if (instanceTraits_->isInterface) {
        // An interface of the bytecode has an initialiser without a body.
        if (init && init->abc && !init->body) m.Throw(ErrorType::VerifyError, 1001, {m.ClassName(this) + u"()"});
        m.Throw(ErrorType::TypeError, 1115, {m.ClassName(this)});
    }
    // native is this class's own description, so the kAbstract test does not reach subclasses that
    // have none.
    if (native && (native->flags & kAbstract))
        m.Throw(ErrorType::ArgumentError, 2012, {m.ClassName(this, false) + u"$"});
    return Make(m, args);
}

Value ClassObject::Make(Machine& m, Args args) {
    // The create hook replaces both allocation and the initialiser. Otherwise the instance is
    // allocated first and init runs on it, and init's return value is discarded.
    if (native && native->create) return native->create(m, Value::Obj(this), args);
    Value self = Value::Obj(m.Allocate(this));
    if (init) m.Invoke(init, scope(), self, args);
    return self;
}

void ClassObject::Trace(Tracer& t) {
    TraceBase(t);
    if (base_) t.Visit(base_.get());
    if (prototype_) t.Visit(prototype_.get());
    if (scope_) t.Visit(scope_.get());
    // Generic applications (Vector of a type) are owned by the class, so they are traced with it.
    for (auto& [k, c] : applications) t.Visit(c.get());
}

void ClassObject::ClearRefs() {
    ClearBase();
    base_ = nullptr;
    prototype_ = nullptr;
    scope_ = nullptr;
    applications.clear();
}

// --- NamespaceObject ---

NamespaceObject::NamespaceObject(Machine& m, Namespace* ns, StringRef prefix)
    : Object(m, m.namespaceClass()->instanceTraits(), m.namespaceClass()->prototype()), ns_(ns) {
    // A null prefix leaves prefix_ at its default.
    if (prefix) prefix_ = Value::Str(prefix);
}

}  // namespace flash::avm2

namespace flash::avm2 {

namespace {
// The two fields, in the order for-in gives them.
const char* const kNamespaceFields[] = {"uri", "prefix"};
}

// Enumeration is fixed: cursors 1 and 2, then 0. Dynamic properties of a namespace are never
// enumerated.
uint32_t NamespaceObject::NextIndex(Machine&, uint32_t index) { return index < 2 ? index + 1 : 0; }
// Valid only for cursors 1 and 2, which NextIndex alone hands out.
Value NamespaceObject::NameAt(Machine& m, uint32_t index) { return Value::Str(m.Str(kNamespaceFields[index - 1])); }
// Values are read through an ordinary property get, so they are whatever the uri and prefix
// getters return.
Value NamespaceObject::ValueAt(Machine& m, uint32_t index) { return m.Get(Value::Obj(this), kNamespaceFields[index - 1]); }
bool NamespaceObject::IsEnumerable(Machine& m, const PropName& n) {
    // uri and prefix always count as enumerable, whether or not a dynamic table exists.
    if (n.name && (n.name->view() == u"uri" || n.name->view() == u"prefix")) return true;
    return Object::IsEnumerable(m, n);
}

}  // namespace flash::avm2
