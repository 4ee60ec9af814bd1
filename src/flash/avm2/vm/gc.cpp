#include "flash/avm2/vm/gc.h"

namespace flash::avm2 {

void RefCounted::Release() {
    if (--refs_ != 0) return;
    if (isCell_) static_cast<Cell*>(this)->heap().Dispose(this);
    else delete this;
}

Cell::Cell(Heap& heap) : heap_(&heap) {
    isCell_ = true;
    heap.Link(this);
}

Cell::~Cell() = default;

Heap::~Heap() { FreeAll(); }

void Heap::Link(Cell* c) {
    c->next_ = head_;
    if (head_) head_->prev_ = c;
    head_ = c;
    ++live_;
    ++allocated_;
}

void Heap::Unlink(Cell* c) {
    if (c->prev_) c->prev_->next_ = c->next_;
    else head_ = c->next_;
    if (c->next_) c->next_->prev_ = c->prev_;
    c->prev_ = c->next_ = nullptr;
    --live_;
}

void Heap::Dispose(RefCounted* r) {
    dying_.push_back(r);
    if (draining_) return;
    draining_ = true;
    while (!dying_.empty()) {
        RefCounted* d = dying_.back();
        dying_.pop_back();
        if (d->isCell_) {
            Cell* c = static_cast<Cell*>(d);
            if (c->watched_) {
                auto [first, last] = watchers_.equal_range(c);
                std::vector<WeakHolder*> holders;
                for (auto it = first; it != last; ++it) holders.push_back(it->second);
                watchers_.erase(first, last);
                for (WeakHolder* h : holders) h->Forget(c);
            }
            Unlink(c);
        }
        delete d;  // releases what it held; those that die join dying_
    }
    draining_ = false;
}

// Trial deletion: a Cell whose count is not used up by references from other Cells (and
// the weak ones) is referred to from outside, so it and everything it reaches live.
void Heap::Mark(std::span<Cell* const> weak, const std::function<void(Cell*, Tracer&)>& tie) {
    for (Cell* c = head_; c; c = c->next_) {
        c->gcCount_ = c->refs_;
        c->marked_ = false;
    }
    struct Count final : Tracer {
        void Visit(Cell* c) override {
            if (c) --c->gcCount_;
        }
    } count;
    for (Cell* c = head_; c; c = c->next_) c->Trace(count);
    for (Cell* c : weak)
        if (c) --c->gcCount_;
    std::vector<Cell*> work;
    for (Cell* c = head_; c; c = c->next_)
        if (c->gcCount_ > 0) {
            c->marked_ = true;
            work.push_back(c);
        }
    struct Marker final : Tracer {
        std::vector<Cell*>& work;
        explicit Marker(std::vector<Cell*>& w) : work(w) {}
        void Visit(Cell* c) override {
            if (c && !c->marked_) {
                c->marked_ = true;
                work.push_back(c);
            }
        }
    } mark(work);
    while (!work.empty()) {
        Cell* c = work.back();
        work.pop_back();
        c->Trace(mark);
        if (tie) tie(c, mark);
    }
}

// What is not marked is made only of cycles.
size_t Heap::Collect() {
    allocated_ = 0;
    if (!head_) return 0;
    Mark({}, nullptr);
    std::vector<Cell*> dead;
    for (Cell* c = head_; c; c = c->next_)
        if (!c->marked_) dead.push_back(c);
    // Hold each dead Cell while the cycles are cut, so none goes in the middle.
    for (Cell* c : dead) c->AddRef();
    for (Cell* c : dead) c->ClearRefs();
    for (Cell* c : dead) c->Release();
    return dead.size();
}

void Heap::Watch(Cell* c, WeakHolder* h) {
    c->watched_ = true;
    watchers_.emplace(c, h);
}

void Heap::Unwatch(Cell* c, WeakHolder* h) {
    auto [first, last] = watchers_.equal_range(c);
    for (auto it = first; it != last; ++it)
        if (it->second == h) {
            watchers_.erase(it);
            break;
        }
    if (watchers_.find(c) == watchers_.end()) c->watched_ = false;
}

std::vector<bool> Heap::Reached(std::span<Cell* const> asked, std::span<Cell* const> weak,
                                const std::function<void(Cell*, Tracer&)>& tie) {
    Mark(weak, tie);
    std::vector<bool> out;
    out.reserve(asked.size());
    for (Cell* c : asked) out.push_back(c && c->marked_);
    return out;
}

void Heap::BreakAll() {
    std::vector<Cell*> all;
    for (Cell* c = head_; c; c = c->next_) all.push_back(c);
    for (Cell* c : all) c->AddRef();
    for (Cell* c : all) c->ClearRefs();
    for (Cell* c : all) c->Release();
}

void Heap::FreeAll() {
    BreakAll();
    std::vector<Cell*> all;
    for (Cell* c = head_; c; c = c->next_) all.push_back(c);
    // Outside references still counted are forgotten: nothing may use them after this.
    for (Cell* c : all) c->refs_ = 1;
    for (Cell* c : all) c->Release();
}

}  // namespace flash::avm2
