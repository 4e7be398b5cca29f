// The static text as assistive technology sees it.
#pragma once

#include <QAccessibleWidget>

class TStaticText;

// A static text as assistive technology sees it: a label named by its caption, exactly as typed,
// whose actions do what a click does.
class StaticTextAccessible : public QAccessibleWidget {
public:
    explicit StaticTextAccessible(QWidget* widget);

    // The action that screen readers on the desktop's accessibility bus (AT-SPI: Orca and the
    // clients built on libatspi) look for by name to click an object. Qt's bridge hands action
    // names to the bus as they are, and Qt's own name for it, pressAction() ("Press"), is none that
    // they look for; both are offered, the one they look for first, as the default action comes
    // first on that bus.
    static QString ClickAction();

    // Null once the label is going.
    TStaticText* Label() const;

    bool isValid() const override;
    QString text(QAccessible::Text type) const override;
    // A label out of view (TControl::InView) on a form that shows is visible, only not showing.
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};
