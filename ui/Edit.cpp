// The edit box over QLineEdit.
#include "ui/Edit.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>

#include <limits>

namespace {

// Frame and inner margin together, above and below the text.
constexpr int EdgeAndMargin = 8;

class TEditWidget : public TControlWidget<TEdit, QLineEdit> {
protected:
    void focusInEvent(QFocusEvent* event) override {
        const bool byTab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        const TEdit* edit = Control();
        if (byTab && edit && !edit->AutoSelect()) {
            // QLineEdit selects on Tab by itself; without AutoSelect the caret stays where it was.
            QFocusEvent plain(event->type(), Qt::OtherFocusReason);
            QLineEdit::focusInEvent(&plain);
            return;
        }
        QLineEdit::focusInEvent(event);
        // Unlike QLineEdit, which keeps a selection it finds, the whole text is selected.
        if (byTab && edit)
            selectAll();
    }
};

} // namespace

TEdit::TEdit(TComponent* owner)
    : TControl(owner, new TEditWidget) {
    auto* line = LineEdit();
    line->setFrame(true);
    // QLineEdit's own default limit is 32767 characters.
    line->setMaxLength(std::numeric_limits<int>::max());
}

TEdit::~TEdit() = default;

QLineEdit* TEdit::LineEdit() const {
    return static_cast<QLineEdit*>(Widget());
}

QString TEdit::Text() const {
    return LineEdit() ? LineEdit()->text() : QString();
}

void TEdit::SetText(const QString& value) {
    if (LineEdit() && value != LineEdit()->text())
        LineEdit()->setText(value);
}

void TEdit::SetAutoSize(bool value) {
    if (value == autoSize_)
        return;
    autoSize_ = value;
    AdjustHeight();
}

void TEdit::SetMaxLength(int value) {
    if (value < 0)
        ThrowBadValue(QStringLiteral("MaxLength"), "0 or more");
    maxLength_ = value;
    if (LineEdit())
        LineEdit()->setMaxLength(value == 0 ? std::numeric_limits<int>::max() : value);
}

void TEdit::SelectAll() {
    if (LineEdit())
        LineEdit()->selectAll();
}

QString TEdit::SelText() const {
    return LineEdit() ? LineEdit()->selectedText() : QString();
}

void TEdit::AdjustHeight() {
    if (autoSize_ && Widget())
        SetHeight(QFontMetrics(Widget()->font()).height() + EdgeAndMargin);
}

void TEdit::ChangeScale(int numerator, int denominator) {
    TControl::ChangeScale(numerator, denominator);
    AdjustHeight();
}

void TEdit::TabEntered() {
    if (autoSelect_)
        SelectAll();
}

void TEdit::SetProperty(const QString& name, const QJsonValue& value) {
    using Rows = TRows<TEdit>;
    static const Rows::Property properties[] = {
        {u"Text", Rows::Plain<&TEdit::SetText>, "a text"},
        {u"AutoSelect", Rows::Plain<&TEdit::SetAutoSelect>, "true or false"},
        {u"AutoSize", Rows::Plain<&TEdit::SetAutoSize>, "true or false"},
        {u"MaxLength", Rows::Plain<&TEdit::SetMaxLength>, "a whole number"},
    };
    if (!SetFromRows(properties, name, value))
        TControl::SetProperty(name, value);
}
