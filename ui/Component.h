#pragma once

// The component: ownership (an owner frees what it owns, newest first), names, and the checked
// reading of a layout's settings and event bindings that every component class builds on.

#include "ui/Object.h"
#include "ui/Settings.h"

#include <QJsonValue>
#include <QString>

#include <any>
#include <cstddef>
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

    // Settings and event bindings by name, as a form's layout gives them: each class looks the name
    // up in its table of rows (Settings.h) and leaves what it does not hold to its base class. An
    // unknown name, or a value of the wrong kind, throws Exception naming the component, the setting
    // and the rule.
    virtual void SetProperty(const QString& name, const QJsonValue& value);
    virtual void BindEvent(const QString& event, const std::any& handler);

protected:
    // Told when a component that this one owns leaves it, freed or taken by another owner. It runs
    // while the leaving component is being destroyed: only its address may be used.
    virtual void Notification(TComponent* /*component*/) {}

    // Frees the owned components now, newest first. ~TComponent calls it; so do a control that others
    // lie on, at the start of its tear-down (TControl says the order), and the application at its
    // shutdown, before the Qt application goes. A second call finds nothing left.
    void DestroyComponents();
    // Forgets the owned components without freeing them, for a process that ends while what they
    // hold can no longer be freed safely.
    void AbandonComponents() { components_.clear(); }

    // Applies the row of rows that holds name to this component, which is a C; false where no row
    // holds it. A class's SetProperty and BindEvent are these lookups in its tables.
    template <class C, std::size_t N>
    bool SetFromRows(const TPropertyRow<C> (&rows)[N], const QString& name, const QJsonValue& value) {
        const TPropertyRow<C>* row = RowNamed(rows, name);
        if (row)
            row->apply(Self<C>(), TSetting(name_, ClassName(), name, value, row->rule));
        return row != nullptr;
    }
    template <class C, std::size_t N>
    bool BindFromRows(const TEventRow<C> (&rows)[N], const QString& event, const std::any& handler) {
        const TEventRow<C>* row = RowNamed(rows, event);
        if (row)
            row->bind(Self<C>(), TBinding(name_, ClassName(), event, handler));
        return row != nullptr;
    }

    // "<component>: <name> must be <expected>", for a setter's own range.
    [[noreturn]] void ThrowBadValue(const QString& name, const char* expected) const;

private:
    template <class C> C& Self() {
        static_assert(std::is_base_of_v<TComponent, C>, "a table of a component class");
        Q_ASSERT(dynamic_cast<C*>(this));
        return static_cast<C&>(*this);
    }
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    QString name_;
    std::vector<TComponent*> components_;
};
