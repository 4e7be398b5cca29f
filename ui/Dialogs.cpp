// The message box that arranges its text itself, so that no text takes it past the screen.
#include "ui/Dialogs.h"

#include "ui/Placement.h"
#include "ui/X11Properties.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMargins>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWindow>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

constexpr int TabColumns = 8;
constexpr char16_t Ellipsis = u'\u2026';

// Each tab becomes the blanks up to the next multiple of eight columns of its line.
QString ExpandTabs(const QString& text) {
    QString result;
    result.reserve(text.size());
    qsizetype column = 0;
    for (const QChar c : text) {
        if (c == u'\t') {
            const qsizetype blanks = TabColumns - column % TabColumns;
            result += QString(blanks, u' ');
            column += blanks;
        } else {
            result += c;
            column = c == u'\n' ? 0 : column + 1;
        }
    }
    return result;
}

struct Line {
    QString text;
    qreal width = 0;
};

// Breaks one paragraph into lines no wider than width where mode allows; the blanks at a break go with
// it, while the paragraph's own last line keeps its blanks.
void BreakParagraph(const QString& paragraph, const QFont& font, qreal width, QTextOption::WrapMode mode,
                    qsizetype limit, QList<Line>& lines) {
    if (paragraph.isEmpty()) {
        lines.append(Line{});
        return;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < limit;
         line = layout.createLine()) {
        line.setLineWidth(width);
        QString text = paragraph.mid(line.textStart(), line.textLength());
        const bool broken = line.textStart() + line.textLength() < paragraph.size();
        while (broken && !text.isEmpty() && text.back().isSpace())
            text.chop(1);
        lines.append(Line{text, line.naturalTextWidth()});
    }
    layout.endLayout();
}

// The text as the box shows it, broken into lines: at word boundaries to lines no wider than
// softWidth; a single word wider than that keeps its own line, up to hardWidth, beyond which it is
// broken anywhere. More lines than maxLines are cut, the last shown line ending in "…".
QString Arrange(const QString& text, const QFont& font, qreal softWidth, qreal hardWidth, int maxLines) {
    const QFontMetricsF metrics(font);
    maxLines = qMax(1, maxLines);
    // One line more than can be shown tells that the text must be cut.
    const qsizetype limit = qsizetype(maxLines) + 1;
    // No line holds more characters than it has pixels: past that many lines' worth the text cannot
    // show, and is not laid out (a pasted megabyte would take many times its size in layouts).
    const qsizetype most = (limit + 1) * (qsizetype(hardWidth) + 2);
    const bool beyond = text.size() > most;
    const QString shownText =
        beyond ? text.left(text.at(most - 1).isHighSurrogate() ? most - 1 : most) : text;
    QList<Line> lines;
    for (const QString& paragraph : ExpandTabs(shownText).split(u'\n')) {
        if (lines.size() >= limit)
            break;
        QList<Line> soft;
        BreakParagraph(paragraph, font, softWidth, QTextOption::WordWrap, limit, soft);
        for (const Line& line : soft) {
            if (line.width <= hardWidth)
                lines.append(line);
            else
                BreakParagraph(line.text, font, hardWidth, QTextOption::WrapAnywhere, limit, lines);
            if (lines.size() >= limit)
                break;
        }
    }
    if (lines.size() > maxLines || beyond) {
        lines.resize(qMin<qsizetype>(lines.size(), maxLines));
        QString& last = lines.back().text;
        // Cut whole characters (grapheme clusters) until the ellipsis fits.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, last);
        graphemes.toEnd();
        while (!last.isEmpty() && metrics.horizontalAdvance(last + Ellipsis) > hardWidth) {
            const qsizetype previous = graphemes.toPreviousBoundary();
            last.truncate(previous < 0 ? 0 : previous);
        }
        last += Ellipsis;
    }
    QStringList shown;
    shown.reserve(lines.size());
    for (const Line& line : lines)
        shown.append(line.text);
    return shown.join(u'\n');
}

// A message box that sizes itself: QMessageBox's own sizing has fixed pixel limits and lets a long
// text grow the box past the screen's bottom. It is placed once, before its window is mapped, on the
// monitor of the window that was active when it was asked for, with the frame the window manager will
// give it counted; nothing moves it once it is on the screen.
class MessageBox : public QMessageBox {
public:
    // A box belongs to the window it blocks: transient for it, the window manager keeps it above
    // that window and treats it as its dialog, offering neither minimise nor maximise.
    MessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon, TBoxLines lines)
        : MessageBox(caption, text, icon, lines, OwnerWindow()) {}

    // A box that is never shown, of no window: laid out and painted into an image as the box shown
    // would be, so that what that takes once is done.
    static void Rehearse(const QString& caption, const QString& text, QMessageBox::Icon icon) {
        MessageBox box(caption, text, icon, TBoxLines::HalfScreen, nullptr);
        box.ensurePolished();
        box.Fit();
        // The format of the window's pixels, for the glyphs and the style's pictures that they keep.
        QImage image(box.size(), QImage::Format_RGB32);
        box.render(&image);
    }

    // Sized and placed before the box has a window of its own, so that the window is made where the
    // box stands: left unplaced, the dialog would centre itself by a size it does not have yet. Then
    // the window manager is asked which frame it will draw around the box, which a fixed-size dialog
    // may have other than its owner's, and the box is fitted to that frame while it is not mapped.
    void setVisible(bool visible) override {
        if (visible && !isVisible()) {
            ensurePolished();
            QWidget* owner = parentWidget();
            frame_ = FrameOf(owner);
            Fit();
            // Not winId(): asked of a widget with a parent, it would give every sibling of the box, the
            // owner's client area among them, a native window of its own.
            create();
            SetX11TransientFor(this, owner);
            if (const QMargins frame = FrameToCome(this, owner); frame != frame_) {
                frame_ = frame;
                Fit();
            }
        }
        QMessageBox::setVisible(visible);
    }

protected:
    // The box has its window now, and the window system has not yet been asked to show it.
    void showEvent(QShowEvent* event) override {
        // An empty title is an empty caption, not the application's name as Qt would have it.
        if (windowTitle().isEmpty())
            SetX11EmptyCaption(this);
        // Not QMessageBox's: it would size the box again by its own limits, so that the window
        // system is told that size and then the box's own before the box is shown; under load the
        // report of the passing size comes back once the box is shown, and a fit made in between
        // misplaces the box. Of the rest it does here, the box needs the alert that assistive
        // technology hears, and its Escape and close request, which keyPressEvent and closeEvent
        // give to the one button.
        QDialog::showEvent(event); // NOLINT(bugprone-parent-virtual-call)
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            if (QAbstractButton* button = escapeButton())
                button->click();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    // A close request closes the box, as Escape does: QMessageBox would refuse it, as it learns
    // its Escape button only from its own show event.
    void closeEvent(QCloseEvent* event) override {
        QDialog::closeEvent(event); // NOLINT(bugprone-parent-virtual-call)
    }

    bool event(QEvent* event) override {
        if (event->type() != QEvent::LayoutRequest)
            return QMessageBox::event(event);
        // Not QMessageBox's: it would first size the box by its own limits, and a long text would show
        // for a moment as an unpainted window larger than the screen until Fit set it right. A box on
        // the screen keeps its place: what it shows changes only with its font or style.
        const bool result = QDialog::event(event); // NOLINT(bugprone-parent-virtual-call)
        if (!isVisible())
            Fit();
        return result;
    }

    // The window manager has framed the box. Only a frame other than the one it was fitted for that
    // takes the box past its monitor's available area makes it fitted again: a window manager that
    // cannot tell a frame in advance, whose box's frame is larger than its owner's.
    void moveEvent(QMoveEvent* event) override {
        QMessageBox::moveEvent(event);
        if (!isVisible())
            return;
        const QMargins frame = FrameOf(this);
        if (frame == frame_ || frame.isNull())
            return;
        const TMonitorArea monitor = MonitorAreaOf(monitor_);
        const QRect client(QPoint(monitor.DeviceX(x()), monitor.DeviceY(y())), monitor.DeviceSize(size()));
        if (!monitor.available.contains(client.marginsAdded(frame))) {
            frame_ = frame;
            Fit();
        }
    }

    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::StyleChange)
            CentreButton();
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            Fit();
    }

private:
    MessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon, TBoxLines lines,
               QWidget* owner)
        : QMessageBox(icon, caption, QString(), QMessageBox::Ok, owner)
        , text_(text)
        , lines_(lines)
        , monitor_(MonitorOf(parentWidget())) {
        setTextFormat(Qt::PlainText);
        setDefaultButton(QMessageBox::Ok);
        setEscapeButton(QMessageBox::Ok);
        label_ = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // The label shows the text broken into lines, perhaps cut short; a screen reader reads it whole.
        if (label_)
            label_->setAccessibleName(text_);
        CentreButton();
    }

    // The window that was active when the box was asked for, else the program's shown window that
    // is no box of its own.
    static QWidget* OwnerWindow() {
        QWidget* owner = QApplication::activeWindow();
        if (!owner || !owner->isVisible()) {
            owner = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowType() == Qt::Window && !qobject_cast<QDialog*>(top)) {
                    owner = top;
                    break;
                }
        }
        return owner && owner->isVisible() && owner->windowHandle() ? owner : nullptr;
    }

    // What a title bar needs to show caption in full: the text in a bold title font, and room for the
    // window manager's icon and buttons. The window manager's own font is not known to the program;
    // the application's font a size up and bold stands for it, generously.
    static int CaptionWidth(const QString& caption) {
        if (caption.isEmpty())
            return 0;
        QFont font = QApplication::font();
        font.setBold(true);
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() + 1);
        const QFontMetrics metrics(font);
        // Half again for a larger title font, and an icon and three buttons with their gaps, each
        // about two lines wide.
        return metrics.horizontalAdvance(caption) * 3 / 2 + 8 * metrics.height();
    }

    // The one button, centred below the text; QMessageBox sets its style's choice again at every
    // change of style.
    void CentreButton() {
        if (auto* buttons = findChild<QDialogButtonBox*>())
            buttons->setCenterButtons(true);
    }

    void Fit() {
        if (fitting_ || !label_ || !layout())
            return;
        fitting_ = true;
        // The monitor decided when the box was asked for; the primary one if it has gone since.
        const TMonitorArea monitor = MonitorAreaOf(monitor_);
        const QSize room = LargestClient(monitor, frame_);

        // What the box adds around its text, measured with a text wider than its button row.
        label_->setWordWrap(false);
        label_->setText(QString(64, u'M'));
        layout()->activate();
        const QSize chrome = layout()->totalMinimumSize() - label_->minimumSizeHint();

        const QFont font = label_->font();
        const qreal hardWidth = qMax(1, room.width() - chrome.width());
        // Half the monitor in logical pixels, the text's unit; the area is in device pixels.
        const qreal softWidth = lines_ == TBoxLines::HalfScreen
                                    ? qMin<qreal>(monitor.available.width() / monitor.scale / 2, hardWidth)
                                    : hardWidth;
        const int lineHeight = qMax(1, int(std::ceil(QFontMetricsF(font).lineSpacing())));
        const int maxLines = (room.height() - chrome.height()) / lineHeight;
        label_->setText(Arrange(text_, font, softWidth, hardWidth, maxLines));
        layout()->activate();
        // Wide enough for the window manager to show the caption whole beside its buttons.
        const QSize size =
            layout()->totalMinimumSize().expandedTo(QSize(CaptionWidth(windowTitle()), 0)).boundedTo(room);

        // Centred on the monitor, its frame never beyond the available area. A box that grows moves
        // first, and one that shrinks moves last, so that it never reaches past the screen in
        // between. The size stays fixed throughout: a box the window manager saw as resizable for a
        // moment would get a larger frame for that moment.
        const QRect target = PlaceBox(monitor, size, frame_);
        const bool grows = size.width() > width() || size.height() > height();
        if (grows)
            setGeometry(target); // at the old size, which the fixed size keeps
        setFixedSize(size);
        setGeometry(target);
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        fitting_ = false;
    }

    QString text_;
    TBoxLines lines_;
    QPointer<QScreen> monitor_;
    QLabel* label_ = nullptr;
    bool fitting_ = false;
    // The frame the box is fitted for, in device pixels.
    QMargins frame_;
};

// Brings the open box back to the front with the focus, restored if it was minimised.
void Recall(QWidget* box) {
    // A box opened above this one answers for itself.
    if (QApplication::activeModalWidget() != box)
        return;
    if (box->windowState() & Qt::WindowMinimized)
        box->setWindowState(box->windowState() & ~Qt::WindowMinimized);
    box->show();
    box->raise();
    box->activateWindow();
}

// While a box is open the program's other windows take no input, and Qt drops what reaches them
// without a sign: a window that looks active but ignores every click and key, a close button that does
// nothing. Window managers that offer to minimise a box whatever it asks for make that a dead end. So
// a click, a key or a close request on a blocked window brings the box back instead.
class BlockedWindowRecall : public QAbstractNativeEventFilter {
public:
    explicit BlockedWindowRecall(QWidget* box)
        : box_(box) {
        connection_ = X11Connection();
        if (!connection_)
            return;
        // Qt takes the mouse through the X Input extension: its presses come as that extension's
        // generic events.
        const xcb_query_extension_cookie_t cookie = xcb_query_extension(connection_, 15, "XInputExtension");
        if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection_, cookie, nullptr)) {
            if (reply->present)
                inputExtension_ = reply->major_opcode;
            std::free(reply);
        }
        protocols_ = X11Atom(connection_, "WM_PROTOCOLS");
        deleteWindow_ = X11Atom(connection_, "WM_DELETE_WINDOW");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~BlockedWindowRecall() override {
        if (connection_ && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    BlockedWindowRecall(const BlockedWindowRecall&) = delete;
    BlockedWindowRecall& operator=(const BlockedWindowRecall&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t window = XCB_NONE;
        // The high bit tells a sent event from one of the server's; a close request is always sent.
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
            window = reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
            break;
        case XCB_KEY_PRESS:
            window = reinterpret_cast<const xcb_key_press_event_t*>(event)->event;
            break;
        case XCB_GE_GENERIC: {
            // The extension's device events: the event type at byte 8, the event window at byte 24.
            const auto* bytes = static_cast<const std::uint8_t*>(message);
            std::uint16_t type = 0;
            std::memcpy(&type, bytes + 8, sizeof type);
            if (inputExtension_ != 0 && bytes[1] == inputExtension_ &&
                (type == InputKeyPress || type == InputButtonPress || type == InputTouchBegin))
                std::memcpy(&window, bytes + 24, sizeof window);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (client->format == 32 && client->type == protocols_ && protocols_ != XCB_ATOM_NONE &&
                client->data.data32[0] == deleteWindow_)
                window = client->window;
            break;
        }
        default:
            return false;
        }
        if (window != XCB_NONE && IsBlocked(window))
            // After the event: Qt is in the middle of reading the server's queue.
            QMetaObject::invokeMethod(
                box_, [box = box_] { Recall(box); }, Qt::QueuedConnection);
        return false;
    }

private:
    // One of the program's other top-level windows, which the open box blocks.
    bool IsBlocked(xcb_window_t window) const {
        const QWindow* own = box_->windowHandle();
        for (QWindow* top : QGuiApplication::topLevelWindows())
            if (top != own && top->handle() && top->winId() == window)
                return true;
        return false;
    }

    // The X Input extension's event types (XI2.h).
    static constexpr std::uint16_t InputKeyPress = 2;
    static constexpr std::uint16_t InputButtonPress = 4;
    static constexpr std::uint16_t InputTouchBegin = 18;

    QWidget* box_;
    xcb_connection_t* connection_ = nullptr;
    std::uint8_t inputExtension_ = 0;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
};

} // namespace

void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon, TBoxLines lines) {
    MessageBox box(caption, text, icon, lines);
    const BlockedWindowRecall recall(&box);
    box.exec();
}

std::vector<std::function<void()>> MessageBoxPreparation(const QString& caption) {
    return {
        // Most of it: the icon theme's index and folders, read for the first icon asked of it.
        [] { QApplication::style()->standardIcon(QStyle::SP_DialogOkButton); },
        [] {
            const int size = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
            QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(size, size);
        },
        // The names to come are not known: the printable ASCII characters stand for them.
        [caption] {
            QString printable;
            for (char16_t c = u' '; c <= u'~'; ++c)
                printable += QChar(c);
            MessageBox::Rehearse(caption, printable, QMessageBox::NoIcon);
        },
    };
}
