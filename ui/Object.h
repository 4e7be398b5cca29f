#pragma once

// The root class of the components, and the checked conversion between classes.

#include "core/Exception.h"
#include "core/Messages.h"

// The root of the component classes; what a grid cell can refer to.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    virtual const char* ClassName() const noexcept { return "TObject"; }
};

// The conversion that verifies the class: null stays null, an object of another class throws
// EInvalidCast "Invalid class typecast".
template <class T> T* As(TObject* object) {
    if (!object)
        return nullptr;
    if (auto* result = dynamic_cast<T*>(object))
        return result;
    throw EInvalidCast(QString::fromUtf16(SInvalidCast));
}
