#include "ui/Application.h"

#include "core/Format.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {
TApplication theApplication;
} // namespace

TApplication* Application = &theApplication;

void HandleHandlerFailure(std::exception_ptr failure) noexcept {
    Application->HandleException(failure);
}

TApplication::TApplication()
    : TComponent(nullptr)
    , title_(TitleFromPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())) {}

TApplication::~TApplication() = default;

QString TApplication::TitleFromPath(const QString& executablePath) {
    QString path = executablePath;
    path.replace(u'\\', u'/');
    QString title = path.mid(path.lastIndexOf(u'/') + 1);
    title.truncate(title.indexOf(u'.') < 0 ? title.size() : title.indexOf(u'.'));
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title.left(255);
}

void TApplication::Initialize(int& argc, char** argv) {
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

void TApplication::HandleException(std::exception_ptr failure) noexcept {
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const Exception& e) {
            if (OnException)
                OnException(this, e);
            else
                ShowException(e);
        } catch (const std::exception& e) {
            const Exception wrapped(QString::fromLocal8Bit(e.what()));
            if (OnException)
                OnException(this, wrapped);
            else
                ShowException(wrapped);
        } catch (...) {
            const Exception unknown(QStringLiteral("An unknown failure left an event handler"));
            if (OnException)
                OnException(this, unknown);
            else
                ShowException(unknown);
        }
    } catch (...) {
        // The report itself failed; the loop must go on.
        qCritical("citygrid: a failure could not be reported");
    }
}

void TApplication::ShowException(const Exception& failure) {
    QMessageBox box(QMessageBox::Critical, title_, ReportText(failure.Message()), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
