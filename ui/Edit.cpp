// The edit box over QLineEdit.
#include "ui/Edit.h"

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Messages.h"
#include "ui/Events.h"
#include "ui/TextBudget.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>

#include <exception>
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

    // Every way a text comes in at once: a paste by key, by the context menu or by the middle button,
    // a drop, an input method's commit. Typing adds a character at a time, which the text's budget
    // has room for.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Paste) && !isReadOnly() &&
            !Affords(Clipboard(QClipboard::Clipboard))) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::MiddleButton && !isReadOnly() &&
            QGuiApplication::clipboard()->supportsSelection() && !Affords(Clipboard(QClipboard::Selection))) {
            event->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        if (!menu)
            return;
        // The menu's Paste is the action that was connected to QLineEdit's paste, by name in this
        // version of Qt, by function in others.
        for (QAction* action : menu->actions()) {
            const bool wasPaste = disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) ||
                                  disconnect(action, &QAction::triggered, this, &QLineEdit::paste);
            if (!wasPaste)
                continue;
            // Once the menu is gone: a report closes every pop-up, and the menu is still handling
            // the click that triggered it.
            connect(
                action, &QAction::triggered, this,
                [this] {
                    if (Affords(Clipboard(QClipboard::Clipboard)))
                        paste();
                },
                Qt::QueuedConnection);
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    void dropEvent(QDropEvent* event) override {
        // The report waits until the drop is over: the program it came from waits for its end.
        if (!isReadOnly() && event->mimeData() &&
            !Affords(event->mimeData()->text().size(), Qt::QueuedConnection)) {
            event->ignore();
            return;
        }
        QLineEdit::dropEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        if (!Affords(event->commitString().size())) {
            QInputMethodEvent nothing;
            QLineEdit::inputMethodEvent(&nothing);
            return;
        }
        QLineEdit::inputMethodEvent(event);
    }

private:
    // The length of the clipboard's text, which is let go before anything is reported.
    static qsizetype Clipboard(QClipboard::Mode mode) {
        return QGuiApplication::clipboard()->text(mode).size();
    }

    // Whether the box can take `incoming` characters in place of its selection; if not, the text is
    // refused whole and the failure reported, and the box keeps its text.
    bool Affords(qsizetype incoming, Qt::ConnectionType report = Qt::DirectConnection) {
        const qsizetype length = text().size() - selectedText().size() + incoming;
        const qsizetype affordable = AffordableEditText();
        if (length <= affordable)
            return true;
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const Exception failure(Format(STextTooLong, {Control() ? Control()->Name() : QString(),
                                                      english.toString(qlonglong(length)),
                                                      english.toString(qlonglong(affordable))}));
        if (report == Qt::DirectConnection)
            HandleHandlerFailure(std::make_exception_ptr(failure));
        else
            QMetaObject::invokeMethod(
                this, [failure] { HandleHandlerFailure(std::make_exception_ptr(failure)); }, report);
        return false;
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

TEdit::~TEdit() {
    DetachWidget();
}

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
