// The factory that gives the string grid and the static text their accessible interfaces.
#include "ui/Accessibility.h"

#include "ui/GridAccessible.h"
#include "ui/StaticText.h"
#include "ui/StaticTextAccessible.h"
#include "ui/StringGrid.h"

#include <QAccessible>
#include <QWidget>

namespace {

// Asked for each class of an object's class chain, most derived first, until one answers; the
// answer is kept for the object's life.
QAccessibleInterface* ControlInterface(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    TControl* control = TControl::OfWidget(widget);
    if (dynamic_cast<TStringGrid*>(control))
        return new GridAccessible(widget);
    if (dynamic_cast<TStaticText*>(control))
        return new StaticTextAccessible(widget);
    return nullptr;
}

} // namespace

void InstallControlAccessibility() {
    QAccessible::installFactory(ControlInterface);
}
