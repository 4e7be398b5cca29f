#include "tests/support/ModalBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

SeenBox ReadBox(QWidget* box) {
    SeenBox seen;
    seen.title = box->windowTitle();
    seen.geometry = box->frameGeometry();
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        seen.text = message->text();
        seen.icon = message->icon();
        for (QAbstractButton* button : message->buttons())
            seen.buttons << button->text().remove(u'&');
    }
    return seen;
}

std::optional<SeenBox> CaptureModalBox(const std::function<void()>& open,
                                       const std::function<void(QWidget*)>& close, int timeoutMs) {
    std::optional<SeenBox> seen;
    QPointer<QWidget> box;
    bool forced = false;
    QDeadlineTimer deadline(timeoutMs);

    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!seen && modal && modal->isVisible()) {
            box = modal;
            seen = ReadBox(modal);
            if (close)
                close(modal);
            else
                QTest::keyClick(modal, Qt::Key_Enter);
        } else if (box && box->isVisible() && deadline.hasExpired()) {
            forced = true;
            box->close();
        }
    });
    poll.start();

    open();
    // The box may be shown later from the event loop, or still be closing.
    while (!deadline.hasExpired() && (!seen || (box && box->isVisible())))
        QTest::qWait(5);
    poll.stop();
    if (box && box->isVisible()) {
        forced = true;
        box->close();
    }
    if (forced)
        return std::nullopt;
    return seen;
}
