// The static text control and the widget that paints it.
#include "ui/StaticText.h"

#include "ui/Graphics.h"
#include "ui/Names.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

namespace {

constexpr TNamedValue<TAlignment> AlignmentNames[] = {
    {u"taLeftJustify", taLeftJustify}, {u"taRightJustify", taRightJustify}, {u"taCenter", taCenter}};

// Longer texts are measured in pieces of about this many characters.
constexpr qsizetype MeasuredPiece = 4096;

// No more of the caption than can show in size: drawing lays out every character it is given, seen
// or not, and a pasted megabyte would be laid out at every paint. The lines that show start at the
// top, and none holds more characters than it has pixels, so a few lines' worth more than that is
// all the word wrapping of the shown lines can depend on. (A single word wider than the label then
// shows its beginning instead of being centred as one overlong line.)
QString ShownPart(const QString& caption, const QFontMetrics& metrics, QSize size) {
    const qsizetype lines = size.height() / qMax(1, metrics.lineSpacing()) + 3;
    const qsizetype limit = qMax<qsizetype>(MeasuredPiece, lines * (qsizetype(qMax(0, size.width())) + 2));
    if (caption.size() <= limit)
        return caption;
    return caption.left(caption.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
}

// The text's advance, as QFontMetrics::horizontalAdvance gives it, without laying out a long text in
// one piece: pieces end after a blank, across which nothing is shaped together, or else between two
// whole characters.
int Advance(const QString& text, const QFont& font) {
    if (text.size() <= MeasuredPiece)
        return QFontMetrics(font).horizontalAdvance(text);
    const QFontMetricsF metrics(font);
    qreal width = 0;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = qMin(text.size(), start + MeasuredPiece);
        if (end < text.size()) {
            const qsizetype blank = text.lastIndexOf(u' ', end - 1);
            if (blank > start)
                end = blank + 1;
            else if (text.at(end - 1).isHighSurrogate())
                --end;
        }
        width += metrics.horizontalAdvance(text.sliced(start, end - start));
        start = end;
    }
    return qRound(width);
}

} // namespace

class TStaticText::TLabelWidget : public TControlWidget<TStaticText, QWidget> {
public:
    TLabelWidget() {
        // Opaque: it fills every pixel, so what lies below it need not be drawn.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ToQColor(clBtnFace));
        const TStaticText* label = Control();
        if (!label || label->caption_.isEmpty())
            return;
        painter.setPen(ToQColor(clWindowText));
        painter.setFont(font());
        // The text's own first strong character sets its direction, so right-to-left names read
        // right to left; the alignment stays as asked.
        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
        // No Qt::TextShowMnemonic: an "&" in a name is drawn as it is.
        painter.drawText(
            rect(), static_cast<int>(Qt::AlignTop | HorizontalFlag(label->alignment_) | Qt::TextWordWrap),
            ShownPart(label->caption_, QFontMetrics(font()), size()));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            pressed_ = true;
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton || !pressed_)
            return;
        pressed_ = false;
        TStaticText* label = Control();
        if (!label || !rect().contains(event->position().toPoint()))
            return;
        label->Click();
    }

    // The label has no use for the wheel: what lies beneath it at that point gets it, as if the label
    // were not there. Where nothing beneath takes it, it goes on to the parent as any unused wheel does.
    void wheelEvent(QWheelEvent* event) override {
        event->ignore();
        QWidget* parent = parentWidget();
        if (!parent)
            return;
        const QPointF inParent = event->position() + QPointF(pos());
        QWidget* beneath = WidgetBeneath(parent, inParent.toPoint());
        if (!beneath)
            return;
        QWheelEvent passed(beneath->mapFrom(parent, inParent), event->globalPosition(), event->pixelDelta(),
                           event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                           event->inverted(), event->source(), event->pointingDevice());
        passed.setTimestamp(event->timestamp());
        passed.ignore();
        QApplication::sendEvent(beneath, &passed);
        event->setAccepted(passed.isAccepted());
    }

    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        TStaticText* label = Control();
        if (event->type() == QEvent::FontChange && label && !label->reparenting_)
            label->FitIfFontChanged();
    }

private:
    // The deepest widget at point of parent's coordinates among the siblings stacked below this one.
    QWidget* WidgetBeneath(QWidget* parent, QPoint point) const {
        const QObjectList& siblings = parent->children();
        // children() is the stacking order, lowest first.
        for (qsizetype i = siblings.indexOf(this) - 1; i >= 0; --i) {
            auto* sibling = qobject_cast<QWidget*>(siblings[i]);
            if (!sibling || sibling->isWindow() || !sibling->isVisible() ||
                !sibling->geometry().contains(point))
                continue;
            const QPoint inSibling = point - sibling->pos();
            if (!sibling->mask().isEmpty() && !sibling->mask().contains(inSibling))
                continue;
            QWidget* deepest = sibling->childAt(inSibling);
            return deepest ? deepest : sibling;
        }
        return nullptr;
    }

    static Qt::AlignmentFlag HorizontalFlag(TAlignment alignment) {
        switch (alignment) {
        case taRightJustify:
            return Qt::AlignRight;
        case taCenter:
            return Qt::AlignHCenter;
        case taLeftJustify:
            break;
        }
        return Qt::AlignLeft;
    }

    bool pressed_ = false;
};

TStaticText::TStaticText(TComponent* owner)
    : TControl(owner, new TLabelWidget) {
    Fit();
}

TStaticText::~TStaticText() {
    DetachWidget();
}

void TStaticText::Click() {
    // A copy: the handler may assign a new one while it runs.
    const TNotifyEvent handler = OnClick;
    Raise(handler, static_cast<TObject*>(this));
}

void TStaticText::SetCaption(const QString& value) {
    if (value == caption_)
        return;
    caption_ = value;
    if (QWidget* widget = Widget()) {
        widget->setAccessibleName(caption_);
        if (autoSize_)
            Fit();
        widget->update();
    }
}

void TStaticText::SetAlignment(TAlignment value) {
    if (value == alignment_)
        return;
    alignment_ = value;
    if (QWidget* widget = Widget())
        widget->update();
}

void TStaticText::SetAutoSize(bool value) {
    if (value == autoSize_)
        return;
    autoSize_ = value;
    if (autoSize_)
        Fit();
}

void TStaticText::SetParent(TWinControl* parent) {
    // The font the new parent passes on arrives while the control keeps its bounds across the move;
    // the label is fitted to it once the move is done.
    reparenting_ = true;
    TControl::SetParent(parent);
    reparenting_ = false;
    FitIfFontChanged();
}

QSize TStaticText::FittedSize() const {
    const QFontMetrics metrics(Widget()->font());
    // Measured as one line; an "&" is a character like any other here.
    return QSize(Advance(caption_, Widget()->font()) + 4, metrics.height() + 4);
}

void TStaticText::FitIfFontChanged() {
    if (autoSize_ && Widget() && Widget()->font() != fittedFont_)
        Fit();
}

void TStaticText::Fit() {
    if (!Widget())
        return;
    const QSize size = FittedSize();
    fittedFont_ = Widget()->font();
    SetBounds(Left(), Top(), size.width(), size.height());
}

void TStaticText::SetProperty(const QString& name, const QJsonValue& value) {
    using Rows = TRows<TStaticText>;
    static const Rows::Property properties[] = {
        {u"Caption", Rows::Plain<&TStaticText::SetCaption>, "a text"},
        {u"AutoSize", Rows::Plain<&TStaticText::SetAutoSize>, "true or false"},
        {u"Alignment", Rows::Named<&TStaticText::SetAlignment, AlignmentNames>,
         "taLeftJustify, taRightJustify or taCenter"},
    };
    if (!SetFromRows(properties, name, value))
        TControl::SetProperty(name, value);
}

void TStaticText::BindEvent(const QString& event, const std::any& handler) {
    using Rows = TRows<TStaticText>;
    static const Rows::Event events[] = {
        {u"OnClick", Rows::Bound<&TStaticText::OnClick>},
    };
    if (!BindFromRows(events, event, handler))
        TControl::BindEvent(event, handler);
}
