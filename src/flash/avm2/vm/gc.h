#pragma once
// Memory of the machine. Every heap thing is reference counted, so most garbage goes the
// moment its last reference does; objects that can hold references (Cells) are also
// listed in the Heap, which finds cycles nobody outside refers to and frees them. The
// collector needs no list of roots: a reference from anywhere but another Cell (the
// interpreter's registers, the player's display list, a native's local) keeps a Cell
// and all it reaches alive, so it may run at any safe point.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace flash::avm2 {

class Heap;
class Cell;

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    void AddRef() { ++refs_; }
    void Release();
    uint32_t RefCount() const { return refs_; }

protected:
    virtual ~RefCounted() = default;
    friend class Heap;
    uint32_t refs_ = 0;
    bool isCell_ = false;
};

// An owning pointer to a RefCounted thing.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    Ref(const Ref& o) : Ref(o.p_) {}
    template <typename U>
    Ref(const Ref<U>& o) : Ref(o.get()) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~Ref() {
        if (p_) p_->Release();
    }
    Ref& operator=(const Ref& o) {
        Ref(o).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        Ref(std::move(o)).swap(*this);
        return *this;
    }
    Ref& operator=(T* p) {
        Ref(p).swap(*this);
        return *this;
    }
    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ref& o) const { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

// Visits the Cells a Cell holds references to, once per reference held.
class Tracer {
public:
    virtual void Visit(Cell* cell) = 0;

protected:
    ~Tracer() = default;
};

// Holds Cells without counting them (a weak-keyed Dictionary's keys): told when one goes.
class WeakHolder {
public:
    virtual void Forget(Cell* cell) = 0;

protected:
    ~WeakHolder() = default;
};

class Cell : public RefCounted {
public:
    explicit Cell(Heap& heap);
    Heap& heap() const { return *heap_; }
    // Every reference to another Cell this one holds, each visited once.
    virtual void Trace(Tracer&) {}
    // Drops every reference to other Cells (the collector breaking a dead cycle); the
    // object must stay destructible afterwards.
    virtual void ClearRefs() {}

protected:
    ~Cell() override;

private:
    friend class Heap;
    Heap* heap_;
    Cell* prev_ = nullptr;
    Cell* next_ = nullptr;
    int64_t gcCount_ = 0;
    bool marked_ = false;
    bool weaklyHeld_ = false;  // once held weakly: its end is looked up among the weak holds
};

class Heap {
public:
    Heap() = default;
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    size_t Live() const { return live_; }
    // Cells made since the last collection.
    size_t Allocated() const { return allocated_; }
    // Frees the cycles no outside reference reaches; returns how many Cells went.
    size_t Collect();
    // Cuts every reference between Cells, so that what only outside references keep goes
    // when they do: the machine is going away.
    void BreakAll();
    // Frees everything, outside references or not.
    void FreeAll();
    // A weak hold of a Cell: the holder is told when the Cell goes, unless it let go first.
    void HoldWeakly(Cell* c, WeakHolder* holder);
    void LetGoWeakly(Cell* c, WeakHolder* holder);

private:
    friend class Cell;
    friend class RefCounted;
    void Link(Cell* c);
    void Unlink(Cell* c);
    // Frees a thing whose count reached zero without recursing through long chains.
    void Dispose(RefCounted* r);

    Cell* head_ = nullptr;
    size_t live_ = 0;
    size_t allocated_ = 0;
    // A Cell held weakly is going: its holders forget it.
    void Forgotten(Cell* c);

    std::vector<RefCounted*> dying_;
    bool draining_ = false;
    std::unordered_multimap<Cell*, WeakHolder*> weakHolds_;
};

}  // namespace flash::avm2
