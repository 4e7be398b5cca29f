#pragma once

// Controls: a component shown through one Qt widget (TControl), and one that other controls lie on
// (TWinControl); bounds, visibility, tab order, scaling and the font rule of layouts.

#include "ui/Badge.h"
#include "ui/Component.h"
#include "ui/Graphics.h"

#include <QPointer>
#include <QWidget>

#include <type_traits>
#include <vector>

class TControl;
class TWinControl;

// The one way from a widget to the control it shows. Every control's widget is a TControlWidget,
// which carries this link; the control attaches it as it is made and detaches it as its destruction
// begins, before any widget of it moves or goes, so that whatever Qt sends a widget on its way out
// (hide, focus, child and paint events) finds no control and reaches nothing half destroyed.
class TControlLink {
public:
    TControl* Control() const { return control_; }
    void Attach(Badge<TControl>, TControl* control) { control_ = control; }
    void Detach(Badge<TControl>) { control_ = nullptr; }

protected:
    TControlLink() = default;
    ~TControlLink() = default;

private:
    TControl* control_ = nullptr;
};

// A control's widget: the Qt widget class Base, reaching its control, of class C, through Control(),
// which is null once the control is going. Its events check for null and then do what Base does.
template <class C, class Base> class TControlWidget : public Base, public TControlLink {
public:
    using Base::Base;

    C* Control() const { return static_cast<C*>(TControlLink::Control()); }
};

// A control shows itself through one Qt widget, a TControlWidget, which it owns. Left and Top are in
// the parent's client coordinates. Writes that find their value in place do nothing: no move, no
// resize, no repaint.
//
// Tear-down runs in one order, whoever frees the control: first its widget is detached from it (the
// link above), by the destructor of the most derived control class, as a class's members die before
// its bases' destructors run (the grid's private side, a handler, a caption); a TWinControl then
// frees what it owns, newest first, while those controls still lie on it, so that each leaves its
// list of children and its widget goes before the parent's, and the controls that others own lose it
// as their parent; the control leaves its own parent and deletes its widget; last, TComponent frees
// whatever else it owns and leaves its owner. So every control class begins its destructor with
// DetachWidget() and adds no other tear-down of its own; TControl and TWinControl detach as well, for
// themselves.
class TControl : public TComponent {
public:
    ~TControl() override;

    const char* ClassName() const noexcept override { return "TControl"; }

    // The widget, or null once Qt has deleted it (with a parent widget that went first).
    QWidget* Widget() const { return widget_; }
    // The control a widget shows, or null, through the widget's link: for code that meets the widget
    // first (accessibility). A control on its way out is no longer found.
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
    // The control takes ownership of widget, which must have no parent yet, and attaches its link.
    template <class Widget>
    requires std::is_base_of_v<TControlLink, Widget> TControl(TComponent* owner, Widget* widget)
        : TControl(owner, widget, widget) {}

    // Left, Top, Width and Height: the rows of TControl's table that a window (TForm) shares.
    static const TPropertyRow<TControl> BoundsProperties[4];

    // Every setter of the bounds ends here.
    virtual void SetBoundsRect(const QRect& bounds);
    // Called when the bounds really changed, after the widget moved or resized.
    virtual void BoundsChanged() {}

    // The first step of tear-down, taken by each control class's destructor before its members go:
    // from here on the widget reaches no control.
    void DetachWidget();

private:
    TControl(TComponent* owner, QWidget* widget, TControlLink* link);
    // Shows the widget while the control is Visible and in view, hides it otherwise.
    void ShowOrHideWidget();

    QPointer<QWidget> widget_;
    // The widget's link; valid while widget_ is, being part of the same object.
    TControlLink* link_;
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
