#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// What a modal box showed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // button texts, mnemonics stripped
    QRect geometry;      // frame geometry on the screen
};

// What box shows: its caption, frame, and for a message box its text, icon and buttons.
SeenBox ReadBox(QWidget* box);

// Runs open(), which is expected to show a modal box either at once or a little later from the
// event loop. Waits up to timeoutMs for the box, reads it, then calls close(box) (default: Enter on
// the box). Returns nothing if no box came; a box that the close leaves open is forced shut after the
// timeout, so a broken test fails instead of hanging.
std::optional<SeenBox> CaptureModalBox(const std::function<void()>& open,
                                       const std::function<void(QWidget* box)>& close = {},
                                       int timeoutMs = 5000);
