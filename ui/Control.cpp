// Controls and the controls that hold them: bounds, parents, tab order, scaling, layout settings.
#include "ui/Control.h"

#include "core/Format.h"
#include "ui/Names.h"
#include "ui/Types.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>

namespace {
// The widget's dynamic property that names its control; it goes with the widget.
constexpr char ControlProperty[] = "TControl";
} // namespace

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner)
    , widget_(widget) {
    Q_ASSERT(widget && !widget->parentWidget());
    widget->setProperty(ControlProperty, QVariant::fromValue(static_cast<void*>(this)));
}

TControl::~TControl() {
    // What Qt asks about the widget from here on (it hides and goes) finds no control.
    if (widget_)
        widget_->setProperty(ControlProperty, QVariant());
    DestroyComponents();
    // What derived classes do on a change of parent is over by now.
    TControl::SetParent(nullptr);
    delete widget_.data();
}

TControl* TControl::OfWidget(const QObject* widget) {
    if (!widget)
        return nullptr;
    return static_cast<TControl*>(widget->property(ControlProperty).value<void*>());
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
        widget_->setVisible(visible_);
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
    if (widget_ && parent_)
        widget_->setVisible(value);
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

TFont TControl::FontValue(const QString& name, const QJsonValue& value) const {
    const char* expected = "an object with a Name text and a whole-number Height";
    const QJsonObject object = value.toObject();
    if (!value.isObject() || !object.value(u"Name").isString() || !object.contains(u"Height"))
        ThrowBadValue(name, expected);
    TFont font;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = name + u'.' + it.key();
        if (it.key() == u"Name") {
            font.Name = it.value().toString();
        } else if (it.key() == u"Height") {
            font.Height = IntValue(key, it.value());
        } else if (it.key() == u"Charset") {
            if (StringValue(key, it.value()) != u"DEFAULT_CHARSET")
                ThrowBadValue(key, "\"DEFAULT_CHARSET\"");
        } else if (it.key() == u"Color") {
            TColor color;
            if (!ColorFromName(StringValue(key, it.value()), color) || color != clWindowText)
                ThrowBadValue(key, "\"clWindowText\"");
        } else if (it.key() == u"Style") {
            if (!it.value().isArray() || !it.value().toArray().isEmpty())
                ThrowBadValue(key, "an empty list: the regular style");
        } else {
            ThrowUnknownProperty(key);
        }
    }
    return font;
}

void TControl::SetProperty(const QString& name, const QJsonValue& value) {
    static const TNamedValue<TPropertySetter<TControl>> properties[] = {
        {u"Left", Setting<TControl, &TControl::SetLeft>},
        {u"Top", Setting<TControl, &TControl::SetTop>},
        {u"Width", Setting<TControl, &TControl::SetWidth>},
        {u"Height", Setting<TControl, &TControl::SetHeight>},
        {u"Visible", Setting<TControl, &TControl::SetVisible>},
        {u"Enabled", Setting<TControl, &TControl::SetEnabled>},
        {u"TabOrder", Setting<TControl, &TControl::SetTabOrder>},
    };
    TPropertySetter<TControl> set = nullptr;
    if (ValueFromName(properties, name, set))
        set(*this, name, value);
    else
        TComponent::SetProperty(name, value);
}

TWinControl::~TWinControl() {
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
