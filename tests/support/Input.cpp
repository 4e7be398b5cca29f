/*
 * Feeds synthesized mouse and key events to widgets, and answers a modal box from within the
 * action that opened it.
 */
#include "tests/support/Input.h"

#include "ui/Edit.h"

#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <vector>

void Type(TEdit* edit, const QString& text) {
    QWidget* box = edit->Widget();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // No key follows to replace the selection, so Delete empties the box.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, char(c.unicode()));
            continue;
        }
        // A character beyond U+FFFF is two code units that must travel in one key event: U+1F600
        // gives length 2, and i then skips its second half.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}

void ClickMiddle(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

QPoint MiddleInWindow(const QWidget* widget) {
    return widget->mapTo(widget->window(), widget->rect().center());
}

void ClickThroughWindow(const QWidget* widget) {
    // Needs a window that has been shown: before that, windowHandle() may be null.
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, MiddleInWindow(widget));
}

std::optional<SeenBox> ClosingBox(const std::function<void()>& action) {
    constexpr int Attempts = 5;
    ModalBoxCatcher catcher(
        [](QWidget* box) {
            // Other modal windows are left open here, and the catcher forces them shut after the
            // fifth call.
            if (auto* message = qobject_cast<QMessageBox*>(box))
                message->done(QMessageBox::Ok);
        },
        Attempts);
    action();
    std::vector<SeenBox> seen = catcher.Take();
    if (seen.empty())
        return std::nullopt;
    return seen.front();
}

std::optional<SeenBox> ClickClosingBox(QWidget* widget) {
    return ClosingBox([widget] { ClickMiddle(widget); });
}
