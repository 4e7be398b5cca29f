// Ownership of components and the checked reading of their settings.
#include "ui/Component.h"

#include "core/Format.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner)
    : owner_(owner) {
    if (owner_)
        owner_->InsertComponent(this);
}

TComponent::~TComponent() {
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
    const auto it = std::find(components_.rbegin(), components_.rend(), component);
    Q_ASSERT(it != components_.rend());
    components_.erase(std::next(it).base());
    component->owner_ = nullptr;
    Notification(component);
}

QString TComponent::Describe() const {
    const QString cls = QString::fromLatin1(ClassName());
    return name_.isEmpty() ? cls : QStringLiteral("%1 (%2)").arg(name_, cls);
}

void TComponent::SetProperty(const QString& name, const QJsonValue& value) {
    if (name == u"Name") {
        SetName(StringValue(name, value));
        return;
    }
    ThrowUnknownProperty(name);
}

void TComponent::BindEvent(const QString& event, const std::any&) {
    throw Exception(QStringLiteral("%1 has no event %2").arg(Describe(), event));
}

void TComponent::ThrowUnknownProperty(const QString& name) const {
    throw Exception(QStringLiteral("%1 has no property %2").arg(Describe(), name));
}

void TComponent::ThrowBadValue(const QString& name, const char* expected) const {
    throw Exception(QStringLiteral("%1: %2 must be %3").arg(Describe(), name, QString::fromLatin1(expected)));
}

void TComponent::ThrowBadHandler(const QString& event) const {
    throw Exception(
        QStringLiteral("%1: the handler bound to %2 is not of its event's type").arg(Describe(), event));
}

int TComponent::IntValue(const QString& name, const QJsonValue& value) const {
    const double d = value.toDouble(0.5);
    if (!value.isDouble() || !(d >= -2147483648.0 && d <= 2147483647.0) ||
        d != static_cast<double>(static_cast<int>(d)))
        ThrowBadValue(name, "a whole number");
    return static_cast<int>(d);
}

bool TComponent::BoolValue(const QString& name, const QJsonValue& value) const {
    if (!value.isBool())
        ThrowBadValue(name, "true or false");
    return value.toBool();
}

QString TComponent::StringValue(const QString& name, const QJsonValue& value) const {
    if (!value.isString())
        ThrowBadValue(name, "a text");
    return value.toString();
}
