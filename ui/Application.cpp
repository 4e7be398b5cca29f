// The application object, and what it installs at Initialize: the display check, the start-up
// report, the termination signals, the failure sink and the accessible interfaces.
#include "ui/Application.h"

#include "core/Format.h"
#include "ui/Accessibility.h"
#include "ui/Dialogs.h"
#include "ui/Events.h"
#include "ui/Form.h"
#include "ui/SessionBus.h"
#include "ui/SideThread.h"
#include "ui/X11Properties.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <optional>
#include <typeinfo>
#include <unistd.h>

namespace {

TApplication theApplication;

// The last net: whatever a handler let through, or Qt's own code threw, is reported here and the loop
// goes on. Handlers are called through Raise, which reports before control returns into Qt.
class TQtApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            // The unwinding left the paint; the box must still wait until the paint is over.
            const bool painting = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
            std::optional<PaintScope> scope;
            if (painting)
                scope.emplace();
            Application->HandleException(std::current_exception());
            return false;
        }
    }
};

// Set once exit() has begun: the handlers registered with atexit run before the destructors of
// statics made earlier, such as the application object.
bool processEnding = false;

extern "C" void MarkProcessEnding() {
    processEnding = true;
}

// The program's name in the layer's own messages, from Initialize on: its identity's, else the
// application's title.
QByteArray programName;

QString ProgramName() {
    return QString::fromLocal8Bit(programName);
}

void PrintError(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

QString NoDisplayText(const QString& what) {
    return QStringLiteral("%1: %2\n"
                          "%1 needs a display. Without one, run it under a virtual X server: "
                          "xvfb-run -a %1")
        .arg(ProgramName(), what);
}

// The platforms Qt will try, in its order of choice: QT_QPA_PLATFORM (a ";"-separated list), else the
// desktop's default. Qt sees no command line, so "-platform" is not one of the ways.
QStringList PlatformChoice() {
    return qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts);
}

// Why no platform can open a display, or nothing when one can. Qt itself would abort with a core dump.
std::optional<QString> MissingDisplay() {
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QStringList platforms = PlatformChoice();
    if (platforms.isEmpty()) {
        if (x11 || wayland)
            return std::nullopt;
        return QStringLiteral("no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set.");
    }
    for (const QString& platform : platforms) {
        const QString name = platform.section(u':', 0, 0);
        if (name == u"xcb" ? x11 : name.startsWith(u"wayland") ? wayland : true)
            return std::nullopt;
    }
    return QStringLiteral("no display to open: the platform \"%1\" needs %2, which is not set.")
        .arg(platforms.join(u';'), platforms.first().startsWith(u"wayland")
                                       ? QStringLiteral("WAYLAND_DISPLAY")
                                       : QStringLiteral("DISPLAY"));
}

// Wayland lets no client place its window, so there the window could not open at its designed place.
// Qt itself picks native Wayland whenever its Wayland plugin is installed; where the session offers
// XWayland (DISPLAY is set, as Wayland desktops set it), the program goes through it instead, unless
// a platform was asked for.
void PreferXWayland() {
    if (PlatformChoice().isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// While the Qt application is made, a fatal message is the platform plugin failing to open the
// display: said plainly, and exit code 1 instead of Qt's abort.
QtMessageHandler previousMessageHandler = nullptr;

// Before the first text can be drawn the font configuration must be read: dozens of files under
// /etc/fonts and the font caches, the longest single step of start-up. It needs nothing from the
// display, so it is read on a second thread while Qt connects to the display, and Qt finds it loaded.
// Without a thread Qt reads it itself, later.
TSideThread ReadFontConfigurationAside() {
    return TSideThread([] { FcInit(); });
}

// The platform names that Qt's fatal message lists as installed, or none where it lists none.
QStringList InstalledPlatforms(const QString& fatalMessage) {
    static const QString lead = QStringLiteral("Available platform plugins are: ");
    const qsizetype at = fatalMessage.indexOf(lead);
    if (at < 0)
        return {};
    QString list = fatalMessage.mid(at + lead.size()).section(u'\n', 0, 0).trimmed();
    if (list.endsWith(u'.'))
        list.chop(1);
    QStringList names = list.split(u',', Qt::SkipEmptyParts);
    for (QString& name : names)
        name = name.trimmed();
    return names;
}

// Why Qt could not start: a platform asked for that is not installed, else the display.
QString StartupFailureText(const QString& fatalMessage) {
    const QStringList installed = InstalledPlatforms(fatalMessage);
    const QStringList platforms = PlatformChoice();
    const bool anyInstalled = std::any_of(platforms.begin(), platforms.end(), [&](const QString& platform) {
        return installed.contains(platform.section(u':', 0, 0));
    });
    if (!installed.isEmpty() && !platforms.isEmpty() && !anyInstalled)
        return QStringLiteral("%1: QT_QPA_PLATFORM asks for the platform \"%2\", which is not installed; "
                              "the installed ones are %3.")
            .arg(ProgramName(), platforms.join(u';'), installed.join(QStringLiteral(", ")));
    const QString display = qEnvironmentVariable("DISPLAY");
    return NoDisplayText(QStringLiteral("no display could be opened (DISPLAY is \"%1\").").arg(display)) +
           QStringLiteral("\nQt said: %1").arg(fatalMessage);
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        PrintError(StartupFailureText(message));
        std::_Exit(1);
    }
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

// A launcher or a daemon may start the program with standard input, output or error closed. The
// files opened next would take those numbers: the X connection would become standard error, and a
// warning written there would corrupt the X protocol stream. So each one closed is opened on
// /dev/null before anything else opens a file. And a write to a pipe whose reader has gone only
// fails, instead of ending the program by SIGPIPE with whatever the user entered.
void KeepStandardStreamsOpen() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number: this one, since those below it are open by now.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened > fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

// SIGTERM, SIGINT and SIGHUP stand for the session ending: they close the program as the close
// button does. Once the loop runs the handler only writes to a pipe, which the loop reads. Before it
// runs there is nothing to close and nothing the user made: the process ends on the spot, with the
// exit code the start-up has earned so far, before anything is shown.
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t loopRunning = 0;
volatile std::sig_atomic_t startupFailed = 0;

extern "C" void OnTerminationSignal(int) {
    if (!loopRunning)
        _exit(startupFailed ? 1 : 0);
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void CatchTerminationSignals() {
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        std::fprintf(stderr, "%s: no pipe for the termination signals\n", programName.constData());
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

QString ClassNameOf(const std::exception& failure) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : typeid(failure).name());
}

// The icon is a PNG, which Qt reads itself. Left to guess the format, the reader first loads every
// image format plugin to ask whether it knows the file: start-up would pay for that in time and in
// memory (about 0.5 ms and 250 KiB here).
QImage ReadIcon(const char* resource) {
    QImageReader reader(QString::fromUtf8(resource), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// Runs steps one at a time once a window has shown its first frame, each when the event loop has
// nothing else to do and is about to wait: whatever comes meanwhile, input included, is handled
// before the next step. Once the last step has run nothing of it is left to wake the program.
class TIdleSteps : public QObject {
public:
    TIdleSteps(QWindow* window, std::vector<std::function<void()>> steps)
        : QObject(window)
        , steps_(std::move(steps)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // Qt paints the frame as it handles this event, and sends it to the display before the
            // loop waits.
            waiting_ = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                               this, [this] { AboutToWait(); });
        }
        return false;
    }

private:
    void AboutToWait() {
        if (scheduled_)
            return;
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            scheduled_ = false;
            RunNext();
        });
    }

    void RunNext() {
        if (next_ < steps_.size()) {
            try {
                steps_[next_++]();
            } catch (const std::exception&) {
                // Only a head start is lost: what failed here is done, and reported, when it is needed.
            }
        }
        if (next_ == steps_.size()) {
            disconnect(waiting_);
            deleteLater();
        }
    }

    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
    bool scheduled_ = false;
    QMetaObject::Connection waiting_;
};

} // namespace

TApplication* Application = &theApplication;

namespace {

// The failure sink of the controls, once the application runs: its error report.
void ReportHandlerFailure(const std::exception_ptr& failure) noexcept {
    Application->HandleException(failure);
}

} // namespace

TApplication::TApplication()
    : TComponent(nullptr)
    , title_(TitleFromPath(ExecutablePath())) {}

TApplication::~TApplication() {
    // A process that ends with exit() while Qt still runs (Qt's own way out when the display goes
    // away) has freed Qt's statics by now, before this static object: freeing a widget would reach
    // into them. What the components hold goes with the process.
    if (processEnding && qtApplication_) {
        AbandonComponents();
        return;
    }
    Shutdown();
    if (this == Application)
        SetFailureSink(nullptr);
}

QString TApplication::ExecutablePath() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString TApplication::TitleFromPath(const QString& executablePath) {
    QString path = executablePath;
    path.replace(u'\\', u'/');
    QString title = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = title.indexOf(u'.');
    if (dot >= 0)
        title.truncate(dot);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    if (title.size() > 255)
        // Never leave half of a surrogate pair at the end.
        title.truncate(title.at(254).isHighSurrogate() ? 254 : 255);
    return title;
}

void TApplication::Initialize(int& argc, char** argv, const TProgramIdentity& identity) {
    identity_ = identity;
    programName = identity.name ? QByteArray(identity.name) : title_.toLocal8Bit();
    // First of all: the standard streams, before the signal pipe takes a number; then a signal in
    // the first milliseconds must not kill the process by the signal.
    KeepStandardStreamsOpen();
    CatchTerminationSignals();
    if (QApplication::instance())
        return;
    // The program takes no command line: Qt gets the program's name alone, so that none of its own
    // options (-reverse, -qwindowtitle, -platform...) changes the window. Platform, display and style
    // are still Qt's environment variables.
    qtArgv_[0] = argc > 0 ? argv[0] : nullptr;
    qtArgc_ = qtArgv_[0] ? 1 : 0;
    if (const auto missing = MissingDisplay()) {
        PrintError(NoDisplayText(*missing));
        std::exit(1);
    }
    PreferXWayland();
    static const bool markedAtExit = std::atexit(MarkProcessEnding) == 0;
    Q_UNUSED(markedAtExit);
    TSideThread fontConfiguration = ReadFontConfigurationAside();
    TSessionBusProbe sessionBus;
    previousMessageHandler = qInstallMessageHandler(StartupMessageHandler);
    qtApplication_ = new TQtApplication(qtArgc_, qtArgv_);
    qInstallMessageHandler(previousMessageHandler);
    // Before any control is made: the first edit box connects Qt's accessibility to the bus.
    sessionBus.Settle(programName.constData());

    // The title names the program to the desktop (WM_CLASS); the window's caption stays its own.
    QApplication::setApplicationName(title_.isEmpty() ? ProgramName() : title_);
    if (identity_.desktopFileName)
        QGuiApplication::setDesktopFileName(QString::fromUtf8(identity_.desktopFileName));
    if (identity_.iconResource)
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ReadIcon(identity_.iconResource))));
    // Only Terminate ends the loop; the main form is never hidden before it.
    QApplication::setQuitOnLastWindowClosed(false);
    WatchTerminationSignals();
    InstallControlAccessibility();
    SetFailureSink(ReportHandlerFailure);
    // Last, as late as it can be: nothing before needs a font, and what comes next may draw text,
    // for which Qt must find the configuration read whole.
    fontConfiguration.Join();
}

void TApplication::WatchTerminationSignals() {
    if (signalPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qtApplication_);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        Terminate();
    });
}

void TApplication::CreateFormWith(const std::function<TForm*()>& make, const std::function<void()>& undo) {
    // The report names the failing call of the entry sequence by its return address.
    const void* site = __builtin_return_address(0);
    try {
        TForm* form = make();
        if (!mainForm_) {
            mainForm_ = form;
            form->SetMainFormEnd({}, [this] { Terminate(); });
        }
    } catch (const Exception& e) {
        undo();
        ReportStartupFailure(e.ClassName(), e.Message(), site);
    } catch (const std::exception& e) {
        undo();
        ReportStartupFailure(ClassNameOf(e).toLatin1().constData(), QString::fromLocal8Bit(e.what()), site);
    } catch (...) {
        undo();
        ReportStartupFailure("(unknown)", QStringLiteral("An unknown failure left the form's construction"),
                             site);
    }
}

void TApplication::ReportStartupFailure(const char* className, const QString& message, const void* address) {
    startupFailed_ = true;
    startupFailed = 1;
    const auto code = reinterpret_cast<quintptr>(address);
    const QString text =
        Format(u"Exception %s in module %s at %p.",
               {QString::fromLatin1(className), QFileInfo(ExecutablePath()).fileName(),
                QStringLiteral("%1").arg(code, int(sizeof(code) * 2), 16, QLatin1Char('0')).toUpper()}) +
        u'\n' + StartupReportText(message);
    // Standard error first: the box blocks until someone closes it.
    PrintError(text);
    if (!QApplication::instance() || terminated_)
        return;
    ShowMessageBox(QStringLiteral("Application Error"), text, QMessageBox::Critical, TBoxLines::Screen);
}

int TApplication::Run() {
    if (!startupFailed_ && mainForm_) {
        // X11 has no application window to stand for the program on the taskbar; the main window's
        // icon name, which taskbars show, carries the title while its caption stays its own.
        mainForm_->Widget()->setWindowIconText(title_);
        mainForm_->Show();
        // After Show: made any earlier, the native window would take its place before Show fits it
        // to the screen.
        SetX11IconName(mainForm_->Widget(), title_);
        WatchX11WindowDestroyed(mainForm_->Widget(), [this] { MainWindowDestroyed(); });
        // The first box would otherwise do this while its user waits for it; the window's first frame
        // and the program's first answer to input never do.
        if (QWindow* window = mainForm_->Widget()->windowHandle())
            new TIdleSteps(window, MessageBoxPreparation(title_));
        if (!terminated_) {
            loopRunning = 1;
            QApplication::exec();
        }
    }
    Shutdown();
    return startupFailed_ || mainWindowLost_ ? 1 : 0;
}

// Nothing is left to show what the user entered, and nothing brings the window back.
void TApplication::MainWindowDestroyed() {
    mainWindowLost_ = true;
    PrintError(
        QStringLiteral("%1: another program on the display destroyed the main window; the program ends.")
            .arg(ProgramName()));
    Terminate();
}

void TApplication::Shutdown() {
    DestroyComponents();
    delete qtApplication_;
    qtApplication_ = nullptr;
}

void TApplication::Terminate() {
    terminated_ = true;
    // Ends every running loop: the main one, and that of a box that is open.
    QCoreApplication::exit(0);
}

void TApplication::Notification(TComponent* component) {
    if (mainForm_ && static_cast<TComponent*>(mainForm_) == component)
        mainForm_ = nullptr;
}

void TApplication::HandleException(const std::exception_ptr& failure) noexcept {
    const auto report = [this](const Exception& e) {
        if (!OnException) {
            ShowException(e);
            return;
        }
        try {
            OnException(this, e);
        } catch (const Exception& inner) {
            ShowException(inner);
        } catch (const std::exception& inner) {
            ShowException(Exception(QString::fromLocal8Bit(inner.what())));
        }
    };
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const Exception& e) {
            report(e);
        } catch (const std::exception& e) {
            report(Exception(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            report(Exception(QStringLiteral("An unknown failure left an event handler")));
        }
    } catch (...) {
        // The report itself failed; the loop must go on, and the failure is not passed over.
        std::fprintf(stderr, "%s: a failure could not be reported\n", programName.constData());
    }
}

void TApplication::ShowException(const Exception& failure) {
    if (!PaintScope::Active() || !QCoreApplication::instance()) {
        ShowReport(failure.Message());
        return;
    }
    // A modal box must not open inside a paint event.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this, message = failure.Message()] { ShowReport(message); },
        Qt::QueuedConnection);
}

void TApplication::ShowReport(const QString& message) {
    const QString text = ReportText(message);
    if (!QApplication::instance()) {
        PrintError(text);
        return;
    }
    // The mode in progress is cancelled, so the box gets the mouse.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();

    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    ShowMessageBox(title_, text, QMessageBox::Critical);
    if (active && active->isVisible())
        active->activateWindow();
    if (focus && focus->isVisible())
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

void ShowMessage(const QString& text) {
    ShowMessageBox(Application->Title(), text, QMessageBox::NoIcon);
}
