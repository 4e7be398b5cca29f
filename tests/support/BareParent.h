#pragma once

#include "ui/Control.h"

#include <QWidget>

// What a form is to a control: a plain window that controls can lie on, with nothing else of a form.
class TBareParent : public TWinControl {
public:
    explicit TBareParent(TComponent* owner)
        : TWinControl(owner, new TControlWidget<TWinControl, QWidget>) {}
    const char* ClassName() const noexcept override { return "TBareParent"; }
};
