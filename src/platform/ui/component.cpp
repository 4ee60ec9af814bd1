/*
 * Implements the component ownership tree: InsertComponent records each child twice, as a raw
 * pointer in creation order and as the owning pointer that keeps it alive. FreeComponent and
 * DestroyComponents remove a child from both vectors together.
 */
#include "platform/ui/component.h"

#include <algorithm>

namespace ui {

TComponent::TComponent(TComponent* owner) : owner_(owner) {}

TComponent::~TComponent() { DestroyComponents(); }

TComponent* TComponent::FindComponent(const std::string& name) const
{
    for (TComponent* c : order_)
        if (c->Name() == name)
            return c;
    return nullptr;
}

void TComponent::FreeComponent(TComponent* component)
{
    auto it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == component; });
    if (it == owned_.end())
        return;
    // The component is taken out of both lists before it is destroyed, so a destructor that walks
    // its owner's Components() no longer finds itself there.
    std::unique_ptr<TComponent> doomed = std::move(*it);
    owned_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), component), order_.end());
    doomed.reset();
}

void TComponent::DestroyComponents()
{
    while (!owned_.empty()) {
        std::unique_ptr<TComponent> doomed = std::move(owned_.back());
        owned_.pop_back();
        // The two vectors always grow together in InsertComponent, so their last entries belong to
        // the same component.
        order_.pop_back();
        doomed.reset();
    }
}

}  // namespace ui
