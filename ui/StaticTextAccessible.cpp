// The static text's accessible interface: its name, and the actions that run as a click does.
#include "ui/StaticTextAccessible.h"

#include "ui/StaticText.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace {

TStaticText* LabelOf(const QWidget* widget) {
    return dynamic_cast<TStaticText*>(TControl::OfWidget(widget));
}

} // namespace

StaticTextAccessible::StaticTextAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::StaticText) {}

TStaticText* StaticTextAccessible::Label() const {
    return LabelOf(widget());
}

bool StaticTextAccessible::isValid() const {
    return QAccessibleWidget::isValid() && Label();
}

QString StaticTextAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Name) {
        const TStaticText* label = Label();
        return label ? label->Caption() : QString();
    }
    return QAccessibleWidget::text(type);
}

QAccessible::State StaticTextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const TStaticText* label = Label();
    const QWidget* parent = widget()->parentWidget();
    if (label && label->Visible() && !label->InView() && parent && parent->isVisible()) {
        state.invisible = false;
        state.offscreen = true;
    }
    return state;
}

QString StaticTextAccessible::ClickAction() {
    return QStringLiteral("click");
}

// A disabled label takes no clicks, so it offers no action.
QStringList StaticTextAccessible::actionNames() const {
    if (!Label() || !widget()->isEnabled())
        return {};
    return {ClickAction(), pressAction()};
}

void StaticTextAccessible::doAction(const QString& actionName) {
    if (!actionNames().contains(actionName))
        return;
    // The action is asked for over the accessibility bus, whose caller waits for the answer, and a
    // click may open a modal box. So the click runs from the event loop, as a real one does, and the
    // answer goes back at once. A label freed meanwhile takes the queued click with it.
    QWidget* target = widget();
    QMetaObject::invokeMethod(
        target,
        [target] {
            if (TStaticText* label = LabelOf(target); label && target->isEnabled())
                label->Click();
        },
        Qt::QueuedConnection);
}
