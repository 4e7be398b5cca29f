#pragma once

// The application object: the program's start (Initialize, CreateForm), its event loop (Run), its
// one shutdown, its title, and the default error report of failures that leave event handlers.

#include "ui/Component.h"
#include "ui/ProgramIdentity.h"

#include <QString>

#include <exception>
#include <functional>

class QApplication;
class TForm;

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

// The one application object: owner of the main form and of every component made with it as owner,
// which it frees at its shutdown, last made first.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    const char* ClassName() const noexcept override { return "TApplication"; }

    // Makes the Qt application, handing it the program's name from argv and nothing else of the
    // command line. Without a display to open, or with a platform asked for that is not installed,
    // says so on standard error and ends the process with exit code 1. identity names the program to
    // the desktop (desktop entry, icon) and in the layer's own messages.
    void Initialize(int& argc, char** argv, const TProgramIdentity& identity = {});

    // Makes a form owned by the application; the first one made becomes MainForm. A failure here is
    // a start-up failure: reported, the reference set back to null, and Run returns 1.
    template <class T> void CreateForm(T*& reference) {
        reference = nullptr;
        CreateFormWith([&reference, this]() -> TForm* { return reference = new T(this); },
                       [&reference] { reference = nullptr; });
    }

    // Shows the main form, runs the event loop until Terminate, shuts down and returns the process's
    // exit code: 0 after a normal close, 1 after a start-up failure, in which case nothing is shown,
    // and 1 when another client destroyed the main window.
    int Run();
    // The end of the program, in its one order: the owned components newest first (whatever the
    // handlers made with the application as owner, then the main form with its controls), then the
    // Qt application. Run ends with it and the destructor calls it; once done it finds nothing left
    // to do. A process that ends with exit() while Qt still runs frees nothing: Qt's own statics are
    // gone by the time the application object's destructor runs.
    void Shutdown();
    // Ends the event loop, nested loops of open boxes included. Closing the main form, SIGTERM, SIGINT
    // and SIGHUP all come here.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // From the executable's file name: what follows the last path separator, cut at its first ".",
    // all but the first character in lower case, at most 255 characters.
    const QString& Title() const { return title_; }
    static QString TitleFromPath(const QString& executablePath);
    // The executable's path as the system reports it.
    static QString ExecutablePath();

    TForm* MainForm() const { return mainForm_; }

    // The default error report, or OnException where that is assigned. Never throws.
    void HandleException(const std::exception_ptr& failure) noexcept;
    // The error box: mouse grab released, the title as caption, the error icon, one "OK" button, the
    // report text; the windows blocked meanwhile; afterwards the window that was active is active
    // again with the focus where it was. Asked for during a paint, it is shown right after the paint.
    void ShowException(const Exception& failure);

    TExceptionEvent OnException;

protected:
    void Notification(TComponent* component) override;

private:
    void CreateFormWith(const std::function<TForm*()>& make, const std::function<void()>& undo);
    void ReportStartupFailure(const char* className, const QString& message, const void* address);
    void ShowReport(const QString& message);
    void WatchTerminationSignals();
    void MainWindowDestroyed();

    QString title_;
    TProgramIdentity identity_;
    TForm* mainForm_ = nullptr;
    QApplication* qtApplication_ = nullptr;
    // What Qt is given for a command line; it keeps referring to both for its whole life.
    int qtArgc_ = 0;
    char* qtArgv_[2] = {nullptr, nullptr};
    bool startupFailed_ = false;
    // Another client destroyed the main window under the running program.
    bool mainWindowLost_ = false;
    bool terminated_ = false;
};

extern TApplication* Application;

// The layer's message box (ShowMessageBox) captioned with the application's title, with no icon.
void ShowMessage(const QString& text);
