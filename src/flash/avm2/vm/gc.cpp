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

Cell::~Cell() {
    if (weaklyHeld_) heap_->Forgotten(this);
}

Heap::~Heap() { FreeAll(); }

void Heap::HoldWeakly(Cell* c, WeakHolder* holder) {
    c->weaklyHeld_ = true;
    weakHolds_.emplace(c, holder);
}

void Heap::LetGoWeakly(Cell* c, WeakHolder* holder) {
    auto [from, to] = weakHolds_.equal_range(c);
    for (auto it = from; it != to; ++it)
        if (it->second == holder) {
            weakHolds_.erase(it);
            return;
        }
}

// Runs as the Cell is deleted, always within Dispose's loop: what the holders release
// while forgetting joins dying_ and goes after, so no holder goes in the middle.
void Heap::Forgotten(Cell* c) {
    auto [from, to] = weakHolds_.equal_range(c);
    if (from == to) return;
    std::vector<WeakHolder*> holders;
    for (auto it = from; it != to; ++it) holders.push_back(it->second);
    weakHolds_.erase(from, to);
    for (WeakHolder* h : holders) h->Forget(c);
}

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
        if (d->isCell_) Unlink(static_cast<Cell*>(d));
        delete d;  // releases what it held; those that die join dying_
    }
    draining_ = false;
}

// Trial deletion: a Cell whose count is not used up by references from other Cells is
// referred to from outside, so it and everything it reaches live; the rest are cycles.
size_t Heap::Collect() {
    allocated_ = 0;
    if (!head_) return 0;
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
    std::vector<Cell*> work;
    for (Cell* c = head_; c; c = c->next_)
        if (c->gcCount_ > 0) {
            c->marked_ = true;
            work.push_back(c);
        }
    struct Mark final : Tracer {
        std::vector<Cell*>& work;
        explicit Mark(std::vector<Cell*>& w) : work(w) {}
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
    }
    std::vector<Cell*> dead;
    for (Cell* c = head_; c; c = c->next_)
        if (!c->marked_) dead.push_back(c);
    // Hold each dead Cell while the cycles are cut, so none goes in the middle.
    for (Cell* c : dead) c->AddRef();
    for (Cell* c : dead) c->ClearRefs();
    for (Cell* c : dead) c->Release();
    return dead.size();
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
