#pragma once

// The tests' one catcher of modal boxes, and what it reads of each box it meets.

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// What a modal box showed.
struct SeenBox {
    QString title;
    QString text; // as the box shows it: the text of its message label
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // button texts, mnemonics stripped
    QRect geometry;      // frame geometry on the screen
    QRect screen;        // the available geometry of the screen it is on
    bool closed = false; // by the catcher's close, without being forced
};

// What box shows: its caption, frame and screen, and for a message box its text, icon and buttons.
SeenBox ReadBox(QWidget* box);
// The text a box shows: that of its message label, which a box that arranges its text itself sets.
QString ShownText(const QWidget* box);

// While it lives, every modal window that is shown is read and handed to close, as a person meets it:
// once the box has been laid out, placed and activated, from the box's own loop. A box that close leaves open
// is looked at again every few milliseconds and given to close again, up to attempts calls in all; one still
// open after that, and after forceAt if one is given, is forced shut and counted as stuck.
class ModalBoxCatcher : public QObject {
public:
    ModalBoxCatcher(std::function<void(QWidget* box)> close, int attempts,
                    std::optional<QDeadlineTimer> forceAt = std::nullopt);
    ~ModalBoxCatcher() override;

    // The boxes seen since the last call, oldest first.
    std::vector<SeenBox> Take();
    std::size_t Count() const { return seen_.size(); }
    // Whether a box that was seen is still shown.
    bool AnyOpen() const;
    // Forces every box that was seen and is still shown shut.
    void ForceShut();
    int Stuck() const { return stuck_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Handle(const QPointer<QWidget>& box);
    void Close(const QPointer<QWidget>& box, std::size_t index, int attempt);
    void Force(QWidget* box);

    std::function<void(QWidget*)> close_;
    int attempts_;
    std::optional<QDeadlineTimer> forceAt_;
    std::vector<SeenBox> seen_;
    std::vector<QPointer<QWidget>> boxes_;
    // Shown, and waiting to be activated.
    std::vector<QPointer<QWidget>> pending_;
    int stuck_ = 0;
};

// Runs open(), which is expected to show a modal box either at once or a little later from the
// event loop. Waits up to timeoutMs for the box, reads it, then calls close(box) (default: Enter on
// the box). Returns nothing if no box came; a box that the close leaves open is forced shut after the
// timeout, so a broken test fails instead of hanging.
std::optional<SeenBox> CaptureModalBox(const std::function<void()>& open,
                                       const std::function<void(QWidget* box)>& close = {},
                                       int timeoutMs = 30000);
