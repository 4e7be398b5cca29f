#pragma once

// Controls: a component shown through one Qt widget (TControl), and one that other controls lie on
// (TWinControl); bounds, visibility, tab order, scaling and the font rule of layouts.

#include "ui/Badge.h"
#include "ui/Component.h"
#include "ui/Graphics.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class TWinControl;

// A control shows itself through one Qt widget, which it owns. Left and Top are in the parent's client
// coordinates. Writes that find their value in place do nothing: no move, no resize, no repaint.
class TControl : public TComponent {
public:
    ~TControl() override;

    const char* ClassName() const noexcept override { return "TControl"; }

    // The widget, or null once Qt has deleted it (with a parent widget that went first).
    QWidget* Widget() const { return widget_; }
    // The control a widget shows, or null: for code that meets the widget first (accessibility).
    // A control on its way out is no longer found.
    static TControl* OfWidget(const QObject* widget);

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    // Where the control lies: a child's place in its parent's client area; a window says where it
    // lies on the screen (TForm).
    virtual QRect BoundsRect() const;
    int Left() const { return BoundsRect().x(); }
    int Top() const { return BoundsRect().y(); }
    int Width() const { return BoundsRect().width(); }
    int Height() const { return BoundsRect().height(); }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // A control laid over a scrolled area whose place has scrolled out of view: hidden on the screen
    // whatever Visible says, while assistive technology still finds it visible, only not showing, as
    // it finds the cells beneath it. In view at start.
    bool InView() const { return inView_; }
    void SetInView(bool value);
    bool Enabled() const;
    void SetEnabled(bool value);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int value);

    // Left, Top, Width, Height, Visible, Enabled, TabOrder, Name.
    void SetProperty(const QString& name, const QJsonValue& value) override;

    // Scales the control by numerator / denominator as its form scales to the display: its edges, so
    // that controls that met keep meeting. A control whose size follows its font adjusts it.
    virtual void ChangeScale(int numerator, int denominator);
    // The control has taken the focus as Tab gives it, as the first control of its form included. An
    // edit box with AutoSelect selects its text.
    virtual void TabEntered() {}

protected:
    // The control takes ownership of widget, which must have no parent yet.
    TControl(TComponent* owner, QWidget* widget);

    // Left, Top, Width and Height: the rows of TControl's table that a window (TForm) shares.
    static const TPropertyRow<TControl> BoundsProperties[4];

    // Every setter of the bounds ends here.
    virtual void SetBoundsRect(const QRect& bounds);
    // Called when the bounds really changed, after the widget moved or resized.
    virtual void BoundsChanged() {}

private:
    // Shows the widget while the control is Visible and in view, hides it otherwise.
    void ShowOrHideWidget();

    QPointer<QWidget> widget_;
    TWinControl* parent_ = nullptr;
    bool visible_ = true;
    bool inView_ = true;
    int tabOrder_ = -1;
};

// A control that other controls can lie on.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    const char* ClassName() const noexcept override { return "TWinControl"; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const;

    // The widget that child controls' widgets are children of; their Left and Top are measured in it.
    virtual QWidget* ClientWidget() const { return Widget(); }

    // Orders the keyboard focus chain of the child controls by their TabOrder.
    void UpdateTabOrder();

    // The list of child controls, kept by the children as they come and go.
    void InsertControl(Badge<TControl>, TControl* control) { controls_.push_back(control); }
    void RemoveControl(Badge<TControl>, TControl* control);

protected:
    using TControl::TControl;

private:
    std::vector<TControl*> controls_;
};
