// The static text as assistive technology sees it.
#pragma once

#include <QAccessibleWidget>

class TStaticText;

// A static text as assistive technology sees it: a label named by its caption, exactly as typed,
// whose press action does what a click does.
class StaticTextAccessible : public QAccessibleWidget {
public:
    explicit StaticTextAccessible(QWidget* widget);

    // Null once the label is going.
    TStaticText* Label() const;

    bool isValid() const override;
    QString text(QAccessible::Text type) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};
