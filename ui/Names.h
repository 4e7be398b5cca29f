#pragma once

// The names a layout gives to values, settings, events and kinds of control, and the one lookup in
// their tables. Every such table is an array of rows whose first member is the name.

#include <QStringView>

#include <cstddef>

// A value as a layout names it, such as "clBtnFace" or "ssBoth".
template <class T> struct TNamedValue {
    const char16_t* name;
    T value;
};

// The row of rows whose name is name, or null.
template <class Row, std::size_t N> const Row* RowNamed(const Row (&rows)[N], QStringView name) {
    for (const Row& row : rows)
        if (name == QStringView(row.name))
            return &row;
    return nullptr;
}

// The value of a name in a table of named values; false for a name the table does not hold.
template <class T, std::size_t N>
bool ValueFromName(const TNamedValue<T> (&names)[N], QStringView name, T& value) {
    const TNamedValue<T>* row = RowNamed(names, name);
    if (row)
        value = row->value;
    return row != nullptr;
}
