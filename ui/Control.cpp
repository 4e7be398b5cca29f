// Controls and the controls that hold them: bounds, parents, tab order, scaling, layout settings.
#include "ui/Control.h"

#include "core/Format.h"
#include "ui/AccessibleBus.h"
#include "ui/Types.h"

#include <QAccessible>

#include <algorithm>

TControl::TControl(TComponent* owner, QWidget* widget, TControlLink* link)
    : TComponent(owner)
    , widget_(widget)
    , link_(link) {
    Q_ASSERT(widget && link && !widget->parentWidget());
    link_->Attach({}, this);
}

TControl::~TControl() {
    DetachWidget();
    // What derived classes do on a change of parent is over by now. The widget leaves its parent
    // widget as it is deleted: taken off it first, it would become a window and be laid out once more,
    // in the application's font, on its way out.
    if (parent_)
        parent_->RemoveControl({}, this);
    parent_ = nullptr;
    if (widget_)
        widget_->hide();
    delete widget_.data();
}

void TControl::DetachWidget() {
    if (widget_)
        link_->Detach({});
}

TControl* TControl::OfWidget(const QObject* widget) {
    const auto* link = dynamic_cast<const TControlLink*>(widget);
    return link ? link->Control() : nullptr;
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl({}, this);
    parent_ = parent;
    if (!widget_)
        return;
    if (parent_) {
        parent_->InsertControl({}, this);
        const QRect bounds = widget_->geometry();
        // A control put on a parent lies above its siblings, as a newly made window does.
        widget_->setParent(parent_->ClientWidget());
        widget_->setGeometry(bounds);
        widget_->raise();
        widget_->setVisible(visible_ && inView_);
    } else {
        widget_->hide();
        widget_->setParent(nullptr);
    }
}

QRect TControl::BoundsRect() const {
    return widget_ ? widget_->geometry() : QRect();
}

void TControl::SetLeft(int value) {
    SetBounds(value, Top(), Width(), Height());
}
void TControl::SetTop(int value) {
    SetBounds(Left(), value, Width(), Height());
}
void TControl::SetWidth(int value) {
    SetBounds(Left(), Top(), value, Height());
}
void TControl::SetHeight(int value) {
    SetBounds(Left(), Top(), Width(), value);
}
void TControl::SetBounds(int left, int top, int width, int height) {
    SetBoundsRect(QRect(left, top, width, height));
}

void TControl::SetBoundsRect(const QRect& bounds) {
    if (!widget_ || bounds == widget_->geometry())
        return;
    widget_->setGeometry(bounds);
    BoundsChanged();
}

void TControl::SetVisible(bool value) {
    if (value == visible_)
        return;
    visible_ = value;
    ShowOrHideWidget();
}

void TControl::SetInView(bool value) {
    if (value == inView_)
        return;
    inView_ = value;
    ShowOrHideWidget();
}

void TControl::ShowOrHideWidget() {
    if (!widget_ || !parent_)
        return;
    const bool shown = visible_ && inView_;
    if (widget_->isHidden() != shown)
        return;
    widget_->setVisible(shown);
    // Qt has told of the change of showing; the visible state is told beside it.
    if (QAccessible::isActive())
        AnnounceVisibleState(QAccessible::queryAccessibleInterface(widget_));
}

bool TControl::Enabled() const {
    return widget_ && widget_->isEnabled();
}

void TControl::SetEnabled(bool value) {
    if (widget_ && value != widget_->isEnabled())
        widget_->setEnabled(value);
}

void TControl::SetTabOrder(int value) {
    if (value == tabOrder_)
        return;
    tabOrder_ = value;
    if (parent_)
        parent_->UpdateTabOrder();
}

void TControl::ChangeScale(int numerator, int denominator) {
    const int left = MulDiv(Left(), numerator, denominator);
    const int top = MulDiv(Top(), numerator, denominator);
    const int right = MulDiv(Left() + Width(), numerator, denominator);
    const int bottom = MulDiv(Top() + Height(), numerator, denominator);
    SetBounds(left, top, right - left, bottom - top);
}

const TPropertyRow<TControl> TControl::BoundsProperties[4] = {
    {u"Left", TRows<TControl>::Plain<&TControl::SetLeft>, "a whole number"},
    {u"Top", TRows<TControl>::Plain<&TControl::SetTop>, "a whole number"},
    {u"Width", TRows<TControl>::Plain<&TControl::SetWidth>, "a whole number"},
    {u"Height", TRows<TControl>::Plain<&TControl::SetHeight>, "a whole number"},
};

void TControl::SetProperty(const QString& name, const QJsonValue& value) {
    using Rows = TRows<TControl>;
    static const Rows::Property properties[] = {
        {u"Visible", Rows::Plain<&TControl::SetVisible>, "true or false"},
        {u"Enabled", Rows::Plain<&TControl::SetEnabled>, "true or false"},
        {u"TabOrder", Rows::Plain<&TControl::SetTabOrder>, "a whole number"},
    };
    if (!SetFromRows(BoundsProperties, name, value) && !SetFromRows(properties, name, value))
        TComponent::SetProperty(name, value);
}

TWinControl::~TWinControl() {
    // Freeing and letting go of the children moves widgets that this one's may watch.
    DetachWidget();
    DestroyComponents();
    // Child controls owned elsewhere (by the application, say) are not freed here: they only lose
    // their parent.
    while (!controls_.empty())
        controls_.back()->SetParent(nullptr);
}

void TWinControl::RemoveControl(Badge<TControl>, TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EListError(Format(SListIndexError, {QString::number(index)}));
    return controls_[static_cast<std::size_t>(index)];
}

void TWinControl::UpdateTabOrder() {
    std::vector<TControl*> ordered;
    for (TControl* control : controls_)
        if (control->TabOrder() >= 0 && control->Widget() && control->Widget()->focusPolicy() & Qt::TabFocus)
            ordered.push_back(control);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1]->Widget(), ordered[i]->Widget());
}
