#pragma once
// One loaded abcFile: its pools resolved to the machine's strings, namespaces and
// multinames, its methods, the classes newclass has built and its scripts' globals.
#include <memory>
#include <vector>

#include "flash/avm2/abc/abc_file.h"
#include "flash/avm2/vm/method.h"
#include "flash/avm2/vm/names.h"
#include "flash/avm2/vm/object.h"

namespace flash::avm2 {

class Machine;

class AbcUnit {
public:
    AbcUnit(Machine& m, AbcFile file);
    ~AbcUnit();

    Machine& machine() { return m_; }
    const AbcFile& file() const { return file_; }
    String* StringAt(uint32_t i) const { return strings_[i].get(); }
    Namespace* NamespaceAt(uint32_t i) const { return namespaces_[i]; }
    const Multiname& MultinameAt(uint32_t i) const { return multinames_[i]; }
    MethodInfo* MethodAt(uint32_t i) const { return methods_[i].get(); }
    size_t MethodCount() const { return methods_.size(); }
    // The value of an optional parameter's or a slot's default.
    Value ConstantValue(ConstantKind kind, uint32_t index);
    // The class newclass built for class index i, or null before.
    ClassObject* ClassAt(uint32_t i) const { return i < classes_.size() ? classes_[i].get() : nullptr; }
    void SetClass(uint32_t i, ClassObject* c) { classes_[i] = c; }
    const std::vector<Ref<ScriptObject>>& scripts() const { return scripts_; }
    // Makes the scripts' global objects (their traits bound, nothing run).
    void CreateScripts();
    // Fills traits from a trait table of the file: slots, methods, accessors, classes.
    void BuildTraits(Traits& traits, const std::vector<AbcTrait>& table, ClassObject* declaring, bool isStatic);
    // Builds the class of class index i with its base; runs nothing.
    ClassObject* CreateClass(uint32_t index, ClassObject* base, ScopeChain* scope);

private:
    void AddInterface(Traits& it, ClassObject* c);
    void ResolvePendingInterfaces(ClassObject* iface);
    Machine& m_;
    AbcFile file_;
    std::vector<StringRef> strings_;
    std::vector<Namespace*> namespaces_;
    std::vector<NsSet> nsSets_;
    std::vector<Multiname> multinames_;
    std::vector<std::unique_ptr<MethodInfo>> methods_;
    std::vector<Ref<ClassObject>> classes_;
    static constexpr uint32_t kMaxRemade = 1024;
    uint32_t remade_ = 0;  // classes newclass made again
    std::vector<Ref<ScriptObject>> scripts_;
};

}  // namespace flash::avm2
