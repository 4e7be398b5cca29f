#include "ui/Form.h"

#include "ui/Application.h"
#include "ui/Edit.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

namespace {

// number * numerator / denominator, rounded to the nearest whole number, halves away from zero.
int MulDiv(int number, int numerator, int denominator) {
    Q_ASSERT(denominator > 0);
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Keys that no control took stay with the form: the client area scrolls by its scroll bars only.
class TFormScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

} // namespace

// The form's top-level window. It holds the scroll area whose content is the client surface, and it
// watches the surface's children so that the scrollable extent follows their bounds.
class TFormWindow : public QWidget {
public:
    TFormWindow()
        : scrollArea_(new TFormScrollArea(this))
        , surface_(new QWidget) {
        scrollArea_->setFrameShape(QFrame::NoFrame);
        // Tab goes from control to control; the scroll area itself is no stop.
        scrollArea_->setFocusPolicy(Qt::NoFocus);
        // The surface fills the client area, and grows past it to the controls' extent.
        scrollArea_->setWidgetResizable(true);
        scrollArea_->setWidget(surface_);
        surface_->setAutoFillBackground(true);
        surface_->installEventFilter(this);
    }

    void Attach(TForm* form) { form_ = form; }
    void Detach() { form_ = nullptr; }
    QScrollArea* ScrollArea() const { return scrollArea_; }
    QWidget* Surface() const { return surface_; }

    void WatchHandle() {
        if (windowHandle() && !handleWatched_) {
            handleWatched_ = true;
            windowHandle()->installEventFilter(this);
        }
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (!form_)
            return handled;
        switch (event->type()) {
        case QEvent::Show:
            WatchHandle();
            // Qt places the frame only after the show event; the frame is known from then on.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    placed_ = true;
                    FrameMayBeKnown();
                },
                Qt::QueuedConnection);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            FrameMayBeKnown();
            break;
        case QEvent::WindowActivate:
            FrameMayBeKnown();
            if (!activated_) {
                activated_ = true;
                form_->FirstActivation();
            }
            break;
        default:
            break;
        }
        return handled;
    }

    void resizeEvent(QResizeEvent* event) override {
        scrollArea_->setGeometry(rect());
        QWidget::resizeEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        if (form_ && Application->MainForm() == form_) {
            // The window stays as it is until shutdown frees it.
            event->ignore();
            Application->Terminate();
            return;
        }
        QWidget::closeEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!form_)
            return false;
        if (watched == windowHandle()) {
            // The window manager has framed the window by the time it is exposed.
            if (event->type() == QEvent::Expose)
                FrameMayBeKnown();
            return false;
        }
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (watched == surface_) {
                if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                    child->installEventFilter(this);
                form_->UpdateExtents();
            }
            break;
        case QEvent::ChildRemoved:
            if (watched == surface_)
                form_->UpdateExtents();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (watched != surface_)
                form_->UpdateExtents();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void FrameMayBeKnown() {
        if (form_ && placed_)
            form_->FrameMarginsMayBeKnown();
    }

    TForm* form_ = nullptr;
    QScrollArea* scrollArea_;
    QWidget* surface_;
    bool activated_ = false;
    bool placed_ = false;
    bool handleWatched_ = false;
};

TForm::TForm(TComponent* owner)
    : TWinControl(owner, new TFormWindow) {
    Window()->Attach(this);
    // Made hidden; Show shows it.
    TControl::SetVisible(false);
    outerSize_ = Widget()->size();
    ApplyColor();
    Widget()->setFont(font_.ToQFont());
}

TForm::~TForm() {
    // Freeing the controls moves and removes widgets; the window must not call back into a form that
    // is half gone.
    Window()->Detach();
    Application->FormDestroyed(this);
    DestroyComponents();
}

TFormWindow* TForm::Window() const {
    return static_cast<TFormWindow*>(Widget());
}

QWidget* TForm::ClientWidget() const {
    return Window()->Surface();
}

QScrollBar* TForm::HorzScrollBar() const {
    return Window()->ScrollArea()->horizontalScrollBar();
}

QScrollBar* TForm::VertScrollBar() const {
    return Window()->ScrollArea()->verticalScrollBar();
}

void TForm::SetCaption(const QString& value) {
    if (value == caption_)
        return;
    caption_ = value;
    Widget()->setWindowTitle(value);
}

QRect TForm::BoundsRect() const {
    return Widget()->frameGeometry();
}

void TForm::SetBoundsRect(const QRect& bounds) {
    QWidget* window = Widget();
    const QRect outer = window->frameGeometry();
    if (bounds.topLeft() != outer.topLeft())
        // A top-level widget's position is that of its frame.
        window->move(bounds.topLeft());
    if (bounds.size() != outer.size()) {
        outerSize_ = bounds.size();
        const QSize frame = outer.size() - window->size();
        window->resize(bounds.size() - frame);
    }
}

int TForm::ClientWidth() const {
    return Widget()->width();
}
int TForm::ClientHeight() const {
    return Widget()->height();
}
void TForm::SetClientWidth(int value) {
    if (value != ClientWidth())
        Widget()->resize(value, ClientHeight());
}
void TForm::SetClientHeight(int value) {
    if (value != ClientHeight())
        Widget()->resize(ClientWidth(), value);
}

void TForm::FrameMarginsMayBeKnown() {
    // The layout's size is the outer one. Before the window is mapped nobody knows the frame, so the
    // client area took the whole size; once the frame is known the client area gives up its room.
    QWidget* window = Widget();
    if (frameAdjusted_ || !window->isVisible() || !window->windowHandle())
        return;
    const QMargins frame = window->windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    frameAdjusted_ = true;
    // The client rectangle, so that the frame keeps its place: a resize alone may let the platform
    // move the frame.
    const QPoint place = window->frameGeometry().topLeft();
    window->setGeometry(QRect(place + QPoint(frame.left(), frame.top()), outerSize_.shrunkBy(frame)));
}

void TForm::SetColor(TColor value) {
    if (value == color_)
        return;
    color_ = value;
    ApplyColor();
}

void TForm::ApplyColor() {
    QWidget* surface = ClientWidget();
    QPalette palette = surface->palette();
    palette.setColor(QPalette::Window, ToQColor(color_));
    surface->setPalette(palette);
}

void TForm::SetFont(const TFont& value) {
    if (value.Name == font_.Name && value.Height == font_.Height)
        return;
    font_ = value;
    Widget()->setFont(font_.ToQFont());
}

void TForm::SetPixelsPerInch(int value) {
    if (value <= 0)
        ThrowBadValue(QStringLiteral("PixelsPerInch"), "a positive whole number");
    pixelsPerInch_ = value;
}

void TForm::SetTextHeight(int value) {
    if (value <= 0)
        ThrowBadValue(QStringLiteral("TextHeight"), "a positive whole number");
    textHeight_ = value;
}

void TForm::SetAutoScroll(bool value) {
    if (value == autoScroll_)
        return;
    autoScroll_ = value;
    const Qt::ScrollBarPolicy policy = value ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    Window()->ScrollArea()->setHorizontalScrollBarPolicy(policy);
    Window()->ScrollArea()->setVerticalScrollBarPolicy(policy);
    UpdateExtents();
}

void TForm::UpdateExtents() {
    QSize extent(0, 0);
    if (autoScroll_) {
        for (QObject* object : ClientWidget()->children()) {
            const auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow() || child->isHidden())
                continue;
            extent = extent.expandedTo(QSize(child->x() + child->width(), child->y() + child->height()));
        }
    }
    if (ClientWidget()->minimumSize() != extent)
        ClientWidget()->setMinimumSize(extent);
}

void TForm::Show() {
    TControl::SetVisible(true);
    if (!Widget()->isVisible())
        FitToScreen();
    Widget()->show();
}

QRect TForm::PlaceWithin(const QRect& outer, const QRect& area) {
    const QSize size = outer.size().boundedTo(area.size());
    // qBound takes the lower bound where the upper one is below it: a window too wide starts at the
    // area's left edge, too tall at its top.
    const int x = qBound(area.left(), outer.x(), area.left() + area.width() - size.width());
    const int y = qBound(area.top(), outer.y(), area.top() + area.height() - size.height());
    return QRect(QPoint(x, y), size);
}

void TForm::FitToScreen() {
    QWidget* window = Widget();
    // Before the window manager has framed the window its outer size is the one asked for.
    const QRect outer(window->frameGeometry().topLeft(), outerSize_);
    const QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect fitted = PlaceWithin(outer, screen->availableGeometry());
    if (fitted != outer)
        SetBoundsRect(fitted);
}

void TForm::Hide() {
    TControl::SetVisible(false);
    Widget()->hide();
}

void TForm::Close() {
    Widget()->close();
}

void TForm::FirstActivation() {
    TControl* first = nullptr;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        const QWidget* widget = control->Widget();
        if (!widget || control->TabOrder() < 0 || !(widget->focusPolicy() & Qt::TabFocus) ||
            !widget->isVisibleTo(Widget()) || !widget->isEnabled())
            continue;
        if (!first || control->TabOrder() < first->TabOrder())
            first = control;
    }
    if (!first)
        return;
    first->Widget()->setFocus(Qt::TabFocusReason);
    // It may have had the focus already, from Qt's own choice at activation.
    if (auto* edit = dynamic_cast<TEdit*>(first); edit && edit->AutoSelect())
        edit->SelectAll();
}

void TForm::Loaded() {
    UpdateTabOrder();
    if (scaled_)
        ScaleToDisplay();
    UpdateExtents();
}

void TForm::ScaleToDisplay() {
    const QScreen* screen = Widget()->screen();
    const int displayPixelsPerInch = screen ? qRound(screen->logicalDotsPerInchY()) : pixelsPerInch_;
    if (displayPixelsPerInch != pixelsPerInch_) {
        TFont font = font_;
        font.Height = MulDiv(font.Height, displayPixelsPerInch, pixelsPerInch_);
        SetFont(font);
        pixelsPerInch_ = displayPixelsPerInch;
    }
    const int measured = QFontMetrics(Widget()->font()).height();
    if (measured == textHeight_)
        return;
    // Edges, not sizes, so that controls that met keep meeting. The window's own place and size stay.
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        const int left = MulDiv(control->Left(), measured, textHeight_);
        const int top = MulDiv(control->Top(), measured, textHeight_);
        const int right = MulDiv(control->Left() + control->Width(), measured, textHeight_);
        const int bottom = MulDiv(control->Top() + control->Height(), measured, textHeight_);
        control->SetBounds(left, top, right - left, bottom - top);
        // An edit box's height follows its font instead.
        if (auto* edit = dynamic_cast<TEdit*>(control))
            edit->AdjustHeight();
    }
    textHeight_ = measured;
}

void TForm::SetProperty(const QString& name, const QJsonValue& value) {
    if (name == u"Caption") {
        SetCaption(StringValue(name, value));
    } else if (name == u"Left") {
        SetLeft(IntValue(name, value));
    } else if (name == u"Top") {
        SetTop(IntValue(name, value));
    } else if (name == u"Width") {
        SetWidth(IntValue(name, value));
    } else if (name == u"Height") {
        SetHeight(IntValue(name, value));
    } else if (name == u"ClientWidth") {
        SetClientWidth(IntValue(name, value));
    } else if (name == u"ClientHeight") {
        SetClientHeight(IntValue(name, value));
    } else if (name == u"Color") {
        TColor color;
        if (!ColorFromName(StringValue(name, value), color))
            ThrowBadValue(name, "a colour name such as \"clBtnFace\"");
        SetColor(color);
    } else if (name == u"Font") {
        if (!value.isObject())
            ThrowBadValue(name, "an object with Name and Height");
        const QJsonObject object = value.toObject();
        TFont font;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = QStringLiteral("Font.") + it.key();
            if (it.key() == u"Name")
                font.Name = StringValue(key, it.value());
            else if (it.key() == u"Height")
                font.Height = IntValue(key, it.value());
            else if (it.key() == u"Charset") {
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
        SetFont(font);
    } else if (name == u"PixelsPerInch") {
        SetPixelsPerInch(IntValue(name, value));
    } else if (name == u"TextHeight") {
        SetTextHeight(IntValue(name, value));
    } else if (name == u"Scaled") {
        SetScaled(BoolValue(name, value));
    } else if (name == u"AutoScroll") {
        SetAutoScroll(BoolValue(name, value));
    } else if (name == u"Visible") {
        if (BoolValue(name, value))
            Show();
        else
            Hide();
    } else {
        // Name; the child-control settings of TControl mean something else for a window.
        TComponent::SetProperty(name, value);
    }
}

void TForm::AssignField(const QString& name, TComponent* component) {
    const auto it = fields_.find(name);
    if (it == fields_.end())
        throw Exception(
            QStringLiteral("%1 has no field %2 for the %3 of its layout")
                .arg(QString::fromLatin1(ClassName()), name, QString::fromLatin1(component->ClassName())));
    if (!it->second(component))
        throw Exception(
            QStringLiteral("the field %2 of %1 cannot hold the %3 of its layout")
                .arg(QString::fromLatin1(ClassName()), name, QString::fromLatin1(component->ClassName())));
}

const std::any* TForm::FindMethod(const QString& name) const {
    const auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
}

void TForm::RegisterMethod(const QString& name, std::any handler) {
    methods_[name] = std::move(handler);
}
