// The form, its top-level window and its scrolling client surface.
#include "ui/Form.h"

#include "ui/Placement.h"
#include "ui/Types.h"
#include "ui/X11Properties.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <optional>

namespace {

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
class TForm::TWindow : public TControlWidget<TForm, QWidget> {
public:
    TWindow()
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

    QScrollArea* ScrollArea() const { return scrollArea_; }
    QWidget* Surface() const { return surface_; }

protected:
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        TForm* form = Control();
        if (!form)
            return handled;
        switch (event->type()) {
        case QEvent::Show:
            if (windowHandle())
                windowHandle()->installEventFilter(this);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            form->FrameMayBeKnown();
            break;
        case QEvent::WindowActivate:
            form->FrameMayBeKnown();
            if (!activated_) {
                activated_ = true;
                form->FirstActivation();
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
        TForm* form = Control();
        if (form && form->mainFormEnd_) {
            // The window stays as it is until shutdown frees it.
            event->ignore();
            form->mainFormEnd_();
            return;
        }
        QWidget::closeEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        TForm* form = Control();
        if (!form)
            return false;
        if (watched == windowHandle()) {
            // The window manager has framed the window by the time it is exposed.
            if (event->type() == QEvent::Expose)
                form->FrameMayBeKnown();
            return false;
        }
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (watched == surface_) {
                if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                    child->installEventFilter(this);
                form->UpdateExtents();
            }
            break;
        case QEvent::ChildRemoved:
            if (watched == surface_)
                form->UpdateExtents();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (watched != surface_)
                form->UpdateExtents();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QScrollArea* scrollArea_;
    QWidget* surface_;
    bool activated_ = false;
};

TForm::TForm(TComponent* owner)
    : TWinControl(owner, new TWindow) {
    // Made hidden; Show shows it.
    TControl::SetVisible(false);
    outerSize_ = Widget()->size();
    ApplyColor();
    Widget()->setFont(font_.ToQFont());
}

TForm::~TForm() {
    DetachWidget();
}

TForm::TWindow* TForm::Window() const {
    return static_cast<TWindow*>(Widget());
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

void TForm::SetColor(TColor value) {
    if (value == color_)
        return;
    color_ = value;
    ApplyColor();
}

void TForm::ApplyColor() {
    // The surface itself: this runs from the constructor too.
    QWidget* surface = Window()->Surface();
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
    if (!Widget()->isVisible() && !placed_)
        PlaceBeforeMapping();
    Widget()->show();
}

void TForm::PlaceBeforeMapping() {
    QWidget* window = Widget();
    // Until the window manager frames the window, its outer rectangle is the one asked for.
    designed_ = QRect(window->frameGeometry().topLeft(), outerSize_);
    QScreen* monitor = QGuiApplication::screenAt(designed_.center());
    monitor_ = monitor ? monitor : MonitorOf(window);
    // A window without a parent: making its native window makes no other native.
    window->winId();
    const std::optional<QMargins> frame = FrameInAdvance(window);
    window->setGeometry(PlaceForm(MonitorAreaOf(monitor_), designed_, frame.value_or(QMargins())));
    placedSize_ = window->size();
    frameToLearn_ = !frame;
    placed_ = true;
    if (frameToLearn_) {
        // Read only once there is something to read: where no window manager frames the window,
        // no event of the window waits for the server to say so.
        frameSet_ = false;
        WatchX11FrameExtentsSet(window, [top = Window()] {
            if (TForm* form = top->Control())
                form->frameSet_ = true;
        });
    }
}

void TForm::FrameMayBeKnown() {
    // Only a window manager that could not tell the frame in advance leaves one to learn, once the
    // window is framed; and only while the window has the size it was placed with and no state of
    // the window manager's: a window it tiled, maximised or sized keeps what it was given.
    QWidget* window = Widget();
    if (!frameToLearn_ || !window->isVisible())
        return;
    if (window->size() != placedSize_ || window->windowState() != Qt::WindowNoState) {
        frameToLearn_ = false;
        return;
    }
    if (!frameSet_)
        return;
    const std::optional<QMargins> frame = X11FrameExtents(window);
    if (!frame || frame->isNull())
        return;
    frameToLearn_ = false;
    window->setGeometry(PlaceForm(MonitorAreaOf(monitor_), designed_, *frame));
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
    // It may have had the focus already, from Qt's own choice at activation, and then heard of no Tab.
    first->TabEntered();
}

void TForm::Loaded(Badge<TFormReader>) {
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
    // The controls scale; the window's own place and size stay.
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ChangeScale(measured, textHeight_);
    textHeight_ = measured;
}

void TForm::SetProperty(const QString& name, const QJsonValue& value) {
    using Rows = TRows<TForm>;
    static const Rows::Property properties[] = {
        {u"Caption", Rows::Plain<&TForm::SetCaption>, "a text"},
        {u"ClientWidth", Rows::Plain<&TForm::SetClientWidth>, "a whole number"},
        {u"ClientHeight", Rows::Plain<&TForm::SetClientHeight>, "a whole number"},
        {u"Color", Rows::Plain<&TForm::SetColor>, "a colour name such as \"clBtnFace\""},
        {u"Font", Rows::Plain<&TForm::SetFont>, "an object with a Name text and a whole-number Height"},
        {u"PixelsPerInch", Rows::Plain<&TForm::SetPixelsPerInch>, "a whole number"},
        {u"TextHeight", Rows::Plain<&TForm::SetTextHeight>, "a whole number"},
        {u"Scaled", Rows::Plain<&TForm::SetScaled>, "true or false"},
        {u"AutoScroll", Rows::Plain<&TForm::SetAutoScroll>, "true or false"},
        // A window is shown or hidden at once.
        {u"Visible",
         [](TForm& form, const TSetting& setting) {
             if (setting.Bool())
                 form.Show();
             else
                 form.Hide();
         },
         "true or false"},
    };
    // A window shares its bounds' rows with every control; the other settings of a child control
    // (Enabled, TabOrder) mean nothing for it.
    if (!SetFromRows(properties, name, value) && !SetFromRows(BoundsProperties, name, value))
        TComponent::SetProperty(name, value); // NOLINT(bugprone-parent-virtual-call): TControl's are skipped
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
