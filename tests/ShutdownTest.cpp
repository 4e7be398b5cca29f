// Whole runs of the entry sequence in this process: Initialize, CreateForm, Run. Run frees the Qt
// application, so each test runs in a process of its own (see CMakeLists.txt).
#include "forms/Unit1.h"
#include "tests/support/ModalBox.h"
#include "tests/support/TestForm.h"
#include "ui/Application.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Filled in by main and handed to Initialize by every test. Static storage keeps them valid for as
// long as the Qt application, which Qt demands of its argc and argv.
int savedArgc = 0;
char** savedArgv = nullptr;

// Stand-ins for city labels: owned by the application, lying on the form.
TEdit* MakeLabel(const QString& name) {
    // The owner given here settles when the label is freed; the parent set below only settles
    // where it lies. Form1 must already exist.
    auto* label = new TEdit(Application);
    label->SetName(name);
    label->SetParent(Form1);
    return label;
}

TEST(Shutdown, FreesLabelsNewestFirstThenTheForm) {
    Application->Initialize(savedArgc, savedArgv);
    Application->CreateForm(Form1);
    ASSERT_TRUE(Form1);
    ASSERT_EQ(Application->MainForm(), Form1);

    // Declared before the Qt connections that write to it, as they fire during Run. The name is
    // captured by value because the control is on its way out when its widget reports.
    QStringList freed;
    const auto watch = [&freed](TControl* control, const QString& name) {
        QObject::connect(control->Widget(), &QObject::destroyed, [&freed, name] { freed << name; });
    };
    watch(Form1, QStringLiteral("Form1"));
    for (TControl* control :
         {static_cast<TControl*>(Form1->Row_Num), static_cast<TControl*>(Form1->Add_City),
          static_cast<TControl*>(Form1->StringGrid1), static_cast<TControl*>(Form1->City_name)})
        watch(control, control->Name());
    for (const QString& name : {QStringLiteral("label1"), QStringLiteral("label2"), QStringLiteral("label3")})
        watch(MakeLabel(name), name);

    // Starts false, so a loop that ends without aboutToQuit fails the test as well.
    bool shownWhenTheLoopEnded = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit,
                     [&] { shownWhenTheLoopEnded = Form1->Widget()->isVisible(); });
    // As the close button does.
    QTimer::singleShot(0, [] {
        // The zero timer fires only once events are processed, so the close comes from inside Run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->Widget()));
        Form1->Widget()->close();
    });
    EXPECT_EQ(Application->Run(), 0);

    EXPECT_TRUE(shownWhenTheLoopEnded);
    // The labels and then the form's controls go in the reverse of the order they were watched in;
    // the form's own widget reports last.
    EXPECT_EQ(freed, (QStringList{"label3", "label2", "label1", "City_name", "StringGrid1", "Add_City",
                                  "Row_Num", "Form1"}));
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(QApplication::instance(), nullptr);
}

TEST(Shutdown, TerminateEndsAnOpenBoxAndTheLoop) {
    Application->Initialize(savedArgc, savedArgv);
    Application->CreateForm(Form1);
    ASSERT_TRUE(Form1);
    bool boxOpen = false;
    // The inner timer must be set before Raise, which does not come back while its box is open. It
    // then fires from the box's own event loop.
    QTimer::singleShot(0, [&] {
        const TNotifyEvent failing = [](TObject*) { throw Exception(QStringLiteral("open")); };
        QTimer::singleShot(0, [&] {
            // On a timeout this gives false and Terminate still runs, so the test fails instead of
            // hanging.
            boxOpen = QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; });
            // As SIGTERM does, while the box is open.
            Application->Terminate();
        });
        Raise(failing, nullptr);
    });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_TRUE(boxOpen);
    EXPECT_TRUE(Application->Terminated());
}

TEST(Shutdown, StartupFailureShowsNothing) {
    Application->Initialize(savedArgc, savedArgv);
    // Every window that shows, apart from the report.
    struct ShowWatch : QObject {
        QStringList shown;
        bool eventFilter(QObject* object, QEvent* event) override {
            // The widget check guards the cast below it, and isWindow leaves out child widgets.
            if (event->type() == QEvent::Show && object->isWidgetType() &&
                static_cast<QWidget*>(object)->isWindow() && !qobject_cast<QMessageBox*>(object))
                shown << QString::fromLatin1(object->metaObject()->className());
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);

    TLayoutForm<kMissingHandler>* form = nullptr;
    // The result is empty when no box came up, so it is asserted before it is read.
    const auto seen = CaptureModalBox([&] { Application->CreateForm(form); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, QStringLiteral("Application Error"));
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);

    // Nothing here closes a window or quits the loop: with no main form, Run has to come back by
    // itself.
    EXPECT_EQ(Application->Run(), 1);
    EXPECT_TRUE(watch.shown.isEmpty()) << watch.shown.join(u' ').toStdString();
}

TEST(Shutdown, ASecondShutdownFindsNothingLeft) {
    Application->Initialize(savedArgc, savedArgv);
    Application->CreateForm(Form1);
    ASSERT_TRUE(Form1);
    QStringList freed;
    QObject::connect(MakeLabel(QStringLiteral("label"))->Widget(), &QObject::destroyed,
                     [&freed] { freed << QStringLiteral("label"); });
    Application->Shutdown();
    EXPECT_EQ(freed, QStringList{QStringLiteral("label")});
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(QApplication::instance(), nullptr);
    // By now the Qt application is gone too, so this call must manage without it.
    Application->Shutdown();
    EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST(Shutdown, TheDestructorShutsDownAndLeavesAnotherQtApplicationRunning) {
    Application->Initialize(savedArgc, savedArgv);
    QStringList freed;
    {
        // A second application object that is never initialized; the running Qt application came
        // from the global one.
        TApplication local;
        for (const QString& name : {QStringLiteral("first"), QStringLiteral("second")}) {
            auto* edit = new TEdit(&local);
            // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): its owner, local, frees it
            QObject::connect(edit->Widget(), &QObject::destroyed, [&freed, name] { freed << name; });
        }
    }
    EXPECT_EQ(freed, (QStringList{"second", "first"}));
    EXPECT_NE(QApplication::instance(), nullptr);
    Application->Shutdown();
}

// Qt ends the process with exit() from inside its loop when the display goes away. The components
// must not be freed then: Qt's statics are gone before the static application object.
TEST(Shutdown, ExitFromInsideTheLoopEndsWithItsCodeAndNoSignal) {
    // Runs in a child process. Codes 3, 4 and 5 tell a missing form, an unexposed window and a Run
    // that returned from the expected 1; _Exit skips the static destructors.
    const auto run = [] {
        Application->Initialize(savedArgc, savedArgv);
        Application->CreateForm(Form1);
        if (!Form1)
            std::_Exit(3);
        MakeLabel(QStringLiteral("label"));
        QTimer::singleShot(0, [] {
            if (!QTest::qWaitForWindowExposed(Form1->Widget()))
                std::_Exit(4);
            std::exit(1);
        });
        Application->Run();
        std::_Exit(5);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The final 0 keeps a platform the caller has already chosen. It must come before Initialize
    // creates the Qt application.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    savedArgc = argc;
    savedArgv = argv;
    return RUN_ALL_TESTS();
}
