#pragma once
// The root of the window layer's object tree: a component has a Name, a Tag and an
// owner that keeps it alive. Owners free what they own in reverse order of creation,
// so a control always goes before the container it was placed on.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    TComponent* Owner() const { return owner_; }

    // The components this one owns, in the order they were created.
    const std::vector<TComponent*>& Components() const { return order_; }
    int ComponentCount() const { return static_cast<int>(order_.size()); }
    TComponent* FindComponent(const std::string& name) const;

    // Takes ownership of a component created with this as its owner.
    template <class T>
    T* InsertComponent(std::unique_ptr<T> component)
    {
        T* raw = component.get();
        order_.push_back(raw);
        owned_.push_back(std::move(component));
        return raw;
    }
    // Frees one owned component now.
    void FreeComponent(TComponent* component);

    int Tag = 0;

protected:
    // Frees every owned component, newest first. Forms call this before their own
    // parts go, because their controls still talk to their parent while they are freed.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> order_;
    std::vector<std::unique_ptr<TComponent>> owned_;
};

// Creates a component owned by owner (constructor arguments after the owner) and names it.
template <class T, class... Args>
T* Create(TComponent* owner, const std::string& name, Args&&... args)
{
    auto component = std::make_unique<T>(owner, std::forward<Args>(args)...);
    component->SetName(name);
    return owner->InsertComponent(std::move(component));
}

}  // namespace ui
