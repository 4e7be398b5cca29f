#pragma once

#include "ui/Component.h"

#include <QString>

#include <exception>
#include <functional>

class TForm;

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

// The one application object: owner of the main form and of every component made with it as owner,
// which it frees at the end of Run, last made first.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    const char* ClassName() const noexcept override { return "TApplication"; }

    // Makes the Qt application. argc and argv must outlive the application object.
    void Initialize(int& argc, char** argv);

    // Makes a form owned by the application; the first one made becomes MainForm. A failure here is
    // a start-up failure: reported, the reference set back to null, and Run returns 1.
    template <class T> void CreateForm(T*& reference) {
        reference = nullptr;
        CreateFormWith([&reference, this]() -> TForm* { return reference = new T(this); },
                       [&reference] { reference = nullptr; });
    }

    // Shows the main form, runs the event loop until it closes, frees the owned components and
    // returns the process's exit code: 0 after a normal close, 1 after a start-up failure.
    int Run();
    void Terminate();

    // From the executable's file name: what follows the last path separator, cut at its first ".",
    // all but the first character in lower case, at most 255 characters.
    const QString& Title() const { return title_; }
    static QString TitleFromPath(const QString& executablePath);

    TForm* MainForm() const { return mainForm_; }

    // The default error report, or OnException where that is assigned. Never throws.
    void HandleException(std::exception_ptr failure) noexcept;
    // The error box: the title as caption, the error icon, one "OK" button, the report text.
    void ShowException(const Exception& failure);

    TExceptionEvent OnException;

private:
    void CreateFormWith(const std::function<TForm*()>& make, const std::function<void()>& undo);
    void ReportStartupFailure(const Exception& failure);

    QString title_;
    TForm* mainForm_ = nullptr;
    bool startupFailed_ = false;
};

extern TApplication* Application;
