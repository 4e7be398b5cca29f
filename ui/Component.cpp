// Ownership of components and the checked reading of their settings.
#include "ui/Component.h"

#include "core/Format.h"

#include <algorithm>

// Ties components into an ownership tree: the constructor enters a component in its owner's list
// and the destructor takes it out, so deleting an owner empties its list by the same path. Setting
// and event names left unmatched here end in an exception.
TComponent::TComponent(TComponent* owner)
    : owner_(owner) {
    if (owner_)
        owner_->InsertComponent(this);
}

TComponent::~TComponent() {
    // Owned components must go while components_ still exists, as each one's destructor calls
    // RemoveComponent on this owner.
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError(Format(SListIndexError, {QString::number(index)}));
    return components_[static_cast<std::size_t>(index)];
}

void TComponent::DestroyComponents() {
    // Each delete removes the component from components_ through RemoveComponent.
    while (!components_.empty())
        delete components_.back();
}

void TComponent::InsertComponent(TComponent* component) {
    components_.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component) {
    // Searching from the back finds the newest component at once, the one DestroyComponents
    // deletes.
    const auto it = std::find(components_.rbegin(), components_.rend(), component);
    Q_ASSERT(it != components_.rend());
    // A reverse iterator's base() lies one past its element, so stepping on first yields the
    // element itself.
    components_.erase(std::next(it).base());
    component->owner_ = nullptr;
    Notification(component);
}

void TComponent::SetProperty(const QString& name, const QJsonValue& value) {
    using Rows = TRows<TComponent>;
    static const Rows::Property properties[] = {
        {u"Name", Rows::Plain<&TComponent::SetName>, "a text"},
    };
    if (!SetFromRows(properties, name, value))
        TSetting(name_, ClassName(), name, value, nullptr).FailUnknown();
}

void TComponent::BindEvent(const QString& event, const std::any&) {
    throw Exception(QStringLiteral("%1 has no event %2").arg(DescribeComponent(name_, ClassName()), event));
}

void TComponent::ThrowBadValue(const QString& name, const char* expected) const {
    TSetting(name_, ClassName(), name, QJsonValue(), expected).Fail();
}
