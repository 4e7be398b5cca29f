#pragma once

// The component: ownership (an owner frees what it owns, newest first), names, and the checked
// reading of a layout's settings and event bindings that every component class builds on.

#include "ui/Object.h"

#include <QJsonValue>
#include <QString>

#include <any>
#include <vector>

// A component has an owner, which frees it. Its owned components are freed last made first; a
// component freed by anyone else first leaves its owner's list, so nothing is freed twice.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    const char* ClassName() const noexcept override { return "TComponent"; }

    TComponent* Owner() const { return owner_; }
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;

    // Settings and event bindings by name, as a form's layout gives them. An unknown name, or a value
    // of the wrong kind, throws Exception naming the component, the setting and the rule.
    virtual void SetProperty(const QString& name, const QJsonValue& value);
    virtual void BindEvent(const QString& event, const std::any& handler);

protected:
    // Told when a component that this one owns leaves it, freed or taken by another owner. It runs
    // while the leaving component is being destroyed: only its address may be used.
    virtual void Notification(TComponent* /*component*/) {}

    // Frees the owned components now, newest first. Derived destructors call it while the derived
    // object is still whole; ~TComponent calls it again, finding nothing left.
    void DestroyComponents();
    // Forgets the owned components without freeing them, for a process that ends while what they
    // hold can no longer be freed safely.
    void AbandonComponents() { components_.clear(); }

    [[noreturn]] void ThrowUnknownProperty(const QString& name) const;
    [[noreturn]] void ThrowBadValue(const QString& name, const char* expected) const;
    int IntValue(const QString& name, const QJsonValue& value) const;
    bool BoolValue(const QString& name, const QJsonValue& value) const;
    QString StringValue(const QString& name, const QJsonValue& value) const;

    // The handler of a binding, of exactly the event's type.
    template <class Event> Event HandlerOf(const QString& event, const std::any& handler) const {
        if (const auto* typed = std::any_cast<Event>(&handler))
            return *typed;
        ThrowBadHandler(event);
    }

private:
    [[noreturn]] void ThrowBadHandler(const QString& event) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    QString Describe() const;

    TComponent* owner_ = nullptr;
    QString name_;
    std::vector<TComponent*> components_;
};
