// The push button over QPushButton.
#include "ui/Button.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

class TButtonWidget : public TControlWidget<TButton, QPushButton> {
public:
    TButtonWidget() {
        // Enter is the focused button's own key, not a dialog's default button's.
        setAutoDefault(false);
        setDefault(false);
        connect(this, &QPushButton::clicked, this, [this] {
            // Mouse, space bar and Enter all arrive here through the clicked signal; a click that
            // finds no control behind the widget is dropped.
            if (TButton* button = Control())
                button->Click();
        });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // With default and autoDefault off, QPushButton would not act on Enter itself. click()
            // emits clicked, as the mouse does, and does nothing on a disabled button.
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

} // namespace

TButton::TButton(TComponent* owner)
    : TControl(owner, new TButtonWidget) {}

TButton::~TButton() {
    DetachWidget();
}

QPushButton* TButton::PushButton() const {
    return static_cast<QPushButton*>(Widget());
}

void TButton::SetCaption(const QString& value) {
    if (value == caption_)
        return;
    caption_ = value;
    if (PushButton()) {
        // Qt takes a single "&" as a mnemonic mark, so "A&B" is handed over as "A&&B" and drawn as
        // "A&B". The doubling is done on a copy; caption_ keeps the text as given.
        QString shown = value;
        PushButton()->setText(shown.replace(u'&', QStringLiteral("&&")));
    }
}

void TButton::Click() {
    Raise(OnClick, this);
}

void TButton::SetProperty(const QString& name, const QJsonValue& value) {
    using Rows = TRows<TButton>;
    static const Rows::Property properties[] = {
        {u"Caption", Rows::Plain<&TButton::SetCaption>, "a text"},
    };
    // A name that the table does not take goes on to TControl.
    if (!SetFromRows(properties, name, value))
        TControl::SetProperty(name, value);
}

void TButton::BindEvent(const QString& event, const std::any& handler) {
    using Rows = TRows<TButton>;
    static const Rows::Event events[] = {
        {u"OnClick", Rows::Bound<&TButton::OnClick>},
    };
    if (!BindFromRows(events, event, handler))
        TControl::BindEvent(event, handler);
}
