#pragma once

// The one registration shape for what a layout names: a class's settings, its events, the keys of a
// font and the kinds of control are each a table of rows, a name first. A setting's row says what the
// setting does and the rule its value keeps, which is also the text of the failure when it does not:
//
//     {u"Text", TRows<TEdit>::Plain<&TEdit::SetText>, "a text"},
//     {u"Alignment", TRows<TStaticText>::Named<&TStaticText::SetAlignment, AlignmentNames>,
//      "taLeftJustify, taRightJustify or taCenter"},
//
// A plain row hands the value to a setter, read by the kind of value the setter takes; Named and
// Flags rows read one name or a list of names of a table of named values; only an irregular value
// gets a function of its own.

#include "ui/Names.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <any>
#include <cstddef>
#include <type_traits>
#include <utility>

// How a failure names a component: "Row_Num (TEdit)", or its class alone while it has no name.
QString DescribeComponent(const QString& name, const char* className);

// One setting as its row reads it: the setting's name (a part of a value is named with a dot:
// "Font.Height"), its value and the row's rule. Every reader throws Exception "<component>: <name>
// must be <rule>" for a value that breaks the rule.
class TSetting {
public:
    TSetting(const QString& componentName, const char* className, QString name, QJsonValue value,
             const char* rule)
        : componentName_(componentName)
        , className_(className)
        , name_(std::move(name))
        , value_(std::move(value))
        , rule_(rule) {}

    const QString& Name() const { return name_; }
    const QJsonValue& Value() const { return value_; }

    int Int() const;
    bool Bool() const;
    QString Text() const;
    // One name of names.
    template <class T, std::size_t N> T Named(const TNamedValue<T> (&names)[N]) const {
        T value{};
        if (!ValueFromName(names, Text(), value))
            Fail();
        return value;
    }
    // A list of names of names, as the flags they stand for together.
    template <class Flags, class T, std::size_t N> Flags FlagList(const TNamedValue<T> (&names)[N]) const {
        Flags flags;
        for (const QString& name : TextList()) {
            T flag{};
            if (!ValueFromName(names, name, flag))
                Fail();
            flags |= flag;
        }
        return flags;
    }

    // A part of the value (the key Height of a font), read by its own row with its own rule.
    TSetting Part(const QString& key, const QJsonValue& value, const char* rule) const {
        return TSetting(componentName_, className_, name_ + u'.' + key, value, rule);
    }
    // Applies the row of rows that names key, with key's part of the value, to target; a key that no
    // row names fails as an unknown setting.
    template <class Row, std::size_t N, class Target>
    void ApplyPart(const Row (&rows)[N], Target& target, const QString& key, const QJsonValue& value) const {
        const Row* row = RowNamed(rows, key);
        if (!row)
            Part(key, value, nullptr).FailUnknown();
        row->apply(target, Part(key, value, row->rule));
    }

    // "<component>: <name> must be <rule>".
    [[noreturn]] void Fail() const;
    // "<component> has no property <name>".
    [[noreturn]] void FailUnknown() const;

private:
    QStringList TextList() const;

    const QString& componentName_;
    const char* className_;
    QString name_;
    QJsonValue value_;
    const char* rule_;
};

// How a setting reads the kind of value a setter takes. Graphics.h adds colours and fonts.
template <class T> struct TSettingValue;
template <> struct TSettingValue<int> {
    static int Read(const TSetting& setting) { return setting.Int(); }
};
template <> struct TSettingValue<bool> {
    static bool Read(const TSetting& setting) { return setting.Bool(); }
};
template <> struct TSettingValue<QString> {
    static QString Read(const TSetting& setting) { return setting.Text(); }
};

// One event binding as its row reads it: the event's name and the handler bound to it.
class TBinding {
public:
    TBinding(const QString& componentName, const char* className, const QString& event,
             const std::any& handler)
        : componentName_(componentName)
        , className_(className)
        , event_(event)
        , handler_(handler) {}

    // The handler, which must be of exactly the event's type; else throws Exception "<component>:
    // the handler bound to <event> is not of its event's type".
    template <class Event> Event Handler() const {
        if (const auto* typed = std::any_cast<Event>(&handler_))
            return *typed;
        FailType();
    }

private:
    [[noreturn]] void FailType() const;

    const QString& componentName_;
    const char* className_;
    const QString& event_;
    const std::any& handler_;
};

// A row of a table of settings (of a component class, or of the keys of a value such as a font).
template <class Target> struct TPropertyRow {
    const char16_t* name;
    void (*apply)(Target& target, const TSetting& setting);
    // What a value must be: the failure reads "<name> must be <rule>".
    const char* rule;
};

// A row of a component class's table of events.
template <class C> struct TEventRow {
    const char16_t* name;
    void (*bind)(C& component, const TBinding& binding);
};

namespace SettingsDetail {
template <class> struct Member;
template <class C, class A> struct Member<void (C::*)(A)> { using Value = std::remove_cvref_t<A>; };
template <class C, class M> struct Member<M C::*> { using Value = M; };
} // namespace SettingsDetail

// The rows of the tables of class C.
template <class C> struct TRows {
    using Property = TPropertyRow<C>;
    using Event = TEventRow<C>;

    // The value, read as Set's parameter is, goes to Set.
    template <auto Set> static void Plain(C& target, const TSetting& setting) {
        using Value = typename SettingsDetail::Member<decltype(Set)>::Value;
        (target.*Set)(TSettingValue<Value>::Read(setting));
    }
    // One name of Names, as its value, goes to Set.
    template <auto Set, const auto& Names> static void Named(C& target, const TSetting& setting) {
        (target.*Set)(setting.Named(Names));
    }
    // A list of names of Names, as the flags they stand for, goes to Set.
    template <auto Set, const auto& Names> static void Flags(C& target, const TSetting& setting) {
        using Value = typename SettingsDetail::Member<decltype(Set)>::Value;
        (target.*Set)(setting.FlagList<Value>(Names));
    }
    // The handler, of the event member's type, goes to the member.
    template <auto Handler> static void Bound(C& component, const TBinding& binding) {
        using Value = typename SettingsDetail::Member<decltype(Handler)>::Value;
        component.*Handler = binding.Handler<Value>();
    }
};
