#pragma once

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
