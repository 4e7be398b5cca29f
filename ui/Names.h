#pragma once

// The names a layout gives to values and settings, and the lookup in their tables.

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <cstddef>

// A value as a layout names it, such as "clBtnFace" or "ssBoth".
template <class T> struct TNamedValue {
    const char16_t* name;
    T value;
};

// The value of a name in a table of named values; false for a name the table does not hold.
template <class T, std::size_t N>
bool ValueFromName(const TNamedValue<T> (&names)[N], QStringView name, T& value) {
    for (const auto& entry : names) {
        if (name == QStringView(entry.name)) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// What a layout's setting of one property does to a component of class C: a row of the class's table
// of properties, in place of a chain of name comparisons.
template <class C>
using TPropertySetter = void (*)(C& component, const QString& name, const QJsonValue& value);
