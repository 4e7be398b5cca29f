#include "tests/support/BoxCloser.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

constexpr int KeyAttempts = 5;

} // namespace

BoxCloser::BoxCloser(std::function<int()> chooseKey)
    : chooseKey_(std::move(chooseKey)) {
    QCoreApplication::instance()->installEventFilter(this);
}

BoxCloser::~BoxCloser() {
    QCoreApplication::instance()->removeEventFilter(this);
}

std::vector<BoxCloser::Box> BoxCloser::Take() {
    return std::exchange(seen_, {});
}

QString BoxCloser::ShownText(const QWidget* box) {
    // QMessageBox shows its text in this label; a box that arranges its text itself sets the label.
    if (const auto* label = box->findChild<const QLabel*>(QStringLiteral("qt_msgbox_label")))
        return label->text();
    if (const auto* message = qobject_cast<const QMessageBox*>(box))
        return message->text();
    return {};
}

bool BoxCloser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal()) {
            QPointer<QWidget> box = widget;
            // Queued: the box's own loop runs it, after the box has been laid out and placed.
            QMetaObject::invokeMethod(
                this,
                [this, box] {
                    if (!box || !box->isVisible())
                        return;
                    Box seen;
                    seen.title = box->windowTitle();
                    seen.text = ShownText(box);
                    seen.frame = box->frameGeometry();
                    if (QScreen* screen = box->screen())
                        seen.screen = screen->availableGeometry();
                    seen_.push_back(seen);
                    Close(box, seen_.size() - 1, 0);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void BoxCloser::Close(QWidget* box, std::size_t index, int attempt) {
    QTest::keyClick(box->windowHandle(), static_cast<Qt::Key>(chooseKey_()));
    if (!box->isVisible()) {
        if (index < seen_.size())
            seen_[index].closed = true;
        return;
    }
    QPointer<QWidget> open = box;
    QTimer::singleShot(10, this, [this, open, index, attempt] {
        if (!open || !open->isVisible())
            return;
        if (attempt + 1 < KeyAttempts) {
            Close(open, index, attempt + 1);
            return;
        }
        ++stuck_;
        if (auto* dialog = qobject_cast<QDialog*>(open.data()))
            dialog->reject();
        else
            open->close();
    });
}

bool ShowsText(const QString& shown, const QString& expected) {
    if (shown == expected)
        return true;
    // Any blank or line separator may be where a line breaks.
    const auto squeeze = [](const QString& text) {
        QString result;
        result.reserve(text.size());
        for (const QChar c : text)
            if (!c.isSpace())
                result += c;
        return result;
    };
    QString s = squeeze(shown);
    const QString e = squeeze(expected);
    if (s.endsWith(u'\u2026')) {
        s.chop(1);
        return e.startsWith(s);
    }
    return s == e;
}

QString Escaped(const QString& text, qsizetype most) {
    QString shown;
    for (const char32_t c : text.left(most).toUcs4()) {
        if (QChar::isPrint(c) && QChar::category(c) != QChar::Mark_NonSpacing && c != U'\\')
            shown += QString::fromUcs4(&c, 1);
        else
            shown += QStringLiteral("\\u{%1}").arg(static_cast<uint>(c), 0, 16);
    }
    if (text.size() > most)
        shown += QStringLiteral("... (%1 characters)").arg(text.size());
    return shown;
}
