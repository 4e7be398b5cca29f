// The modal-box catcher and the helpers built on it.
#include "tests/support/ModalBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// How often a box that its close left open is looked at again.
constexpr int RecheckMs = 10;
// How long a shown box may wait to be activated before it is handled anyway.
constexpr int NoActivationMs = 2000;

} // namespace

QString ShownText(const QWidget* box) {
    if (const auto* label = box->findChild<const QLabel*>(QStringLiteral("qt_msgbox_label")))
        return label->text();
    if (const auto* message = qobject_cast<const QMessageBox*>(box))
        return message->text();
    return {};
}

SeenBox ReadBox(QWidget* box) {
    SeenBox seen;
    seen.title = box->windowTitle();
    seen.geometry = box->frameGeometry();
    if (QScreen* screen = box->screen())
        seen.screen = screen->availableGeometry();
    seen.text = ShownText(box);
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        seen.icon = message->icon();
        for (QAbstractButton* button : message->buttons())
            seen.buttons << button->text().remove(u'&');
    }
    return seen;
}

ModalBoxCatcher::ModalBoxCatcher(std::function<void(QWidget*)> close, int attempts,
                                 std::optional<QDeadlineTimer> forceAt)
    : close_(std::move(close))
    , attempts_(qMax(1, attempts))
    , forceAt_(forceAt) {
    QCoreApplication::instance()->installEventFilter(this);
}

ModalBoxCatcher::~ModalBoxCatcher() {
    QCoreApplication::instance()->removeEventFilter(this);
}

std::vector<SeenBox> ModalBoxCatcher::Take() {
    boxes_.clear();
    return std::exchange(seen_, {});
}

bool ModalBoxCatcher::AnyOpen() const {
    for (const QPointer<QWidget>& box : boxes_)
        if (box && box->isVisible())
            return true;
    return false;
}

void ModalBoxCatcher::ForceShut() {
    for (const QPointer<QWidget>& box : boxes_)
        if (box && box->isVisible())
            Force(box);
}

bool ModalBoxCatcher::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget->isWindow() && widget->isModal()) {
        pending_.push_back(widget);
        // Queued: the box's own loop runs it, after the box has been laid out and placed.
        QMetaObject::invokeMethod(
            this,
            [this, box = QPointer<QWidget>(widget)] {
                if (box && QApplication::activeWindow() == box) {
                    Handle(box);
                    return;
                }
                // A box is handled as a person meets it: once it is the active window. A platform that
                // activates nothing still gets it handled.
                QTimer::singleShot(NoActivationMs, this, [this, box] { Handle(box); });
            },
            Qt::QueuedConnection);
    } else if (event->type() == QEvent::WindowActivate &&
               std::find(pending_.begin(), pending_.end(), widget) != pending_.end()) {
        QMetaObject::invokeMethod(
            this, [this, box = QPointer<QWidget>(widget)] { Handle(box); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void ModalBoxCatcher::Handle(const QPointer<QWidget>& box) {
    const auto it = std::find(pending_.begin(), pending_.end(), box);
    if (!box || it == pending_.end())
        return;
    pending_.erase(it);
    if (!box->isVisible())
        return;
    seen_.push_back(ReadBox(box));
    boxes_.push_back(box);
    Close(box, seen_.size() - 1, 1);
}

void ModalBoxCatcher::Close(const QPointer<QWidget>& box, std::size_t index, int attempt) {
    close_(box);
    if (!box || !box->isVisible()) {
        if (index < seen_.size())
            seen_[index].closed = true;
        return;
    }
    // Looked at again until it closes, or its attempts and time are up.
    auto* recheck = new QTimer(this);
    recheck->setInterval(RecheckMs);
    QObject::connect(recheck, &QTimer::timeout, this, [this, recheck, box, index, attempt]() mutable {
        if (!box || !box->isVisible()) {
            if (index < seen_.size())
                seen_[index].closed = true;
            recheck->deleteLater();
            return;
        }
        if (attempt < attempts_) {
            ++attempt;
            close_(box);
            return;
        }
        if (forceAt_ && !forceAt_->hasExpired())
            return;
        recheck->deleteLater();
        Force(box);
    });
    recheck->start();
}

void ModalBoxCatcher::Force(QWidget* box) {
    ++stuck_;
    if (auto* dialog = qobject_cast<QDialog*>(box))
        dialog->reject();
    else
        box->close();
}

std::optional<SeenBox> CaptureModalBox(const std::function<void()>& open,
                                       const std::function<void(QWidget*)>& close, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    ModalBoxCatcher catcher(
        close ? close : [](QWidget* box) { QTest::keyClick(box, Qt::Key_Enter); }, 1, deadline);
    open();
    // The box may be shown later from the event loop, or still be closing.
    while (!deadline.hasExpired() && (catcher.Count() == 0 || catcher.AnyOpen()))
        QTest::qWait(5);
    if (catcher.AnyOpen())
        catcher.ForceShut();
    if (catcher.Stuck() > 0 || catcher.Count() == 0)
        return std::nullopt;
    return catcher.Take().front();
}
