// The built program as a process: how it ends, with which exit code and what on standard error.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Generous: a guard against a hang, not a measure of speed.
constexpr int GuardMs = 20000;

// Builds on the environment the tests themselves run in. Names are removed first and set
// afterwards, so a name in both lists ends up set; the result is a copy, and the test process's
// own variables stay as they are.
QProcessEnvironment Environment(std::initializer_list<std::pair<const char*, const char*>> set,
                                std::initializer_list<const char*> unset) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : unset)
        environment.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : set)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return environment;
}

// Replaces whatever platform the machine asks for, so these runs need no display.
QProcessEnvironment Offscreen() {
    return Environment({{"QT_QPA_PLATFORM", "offscreen"}}, {});
}

// True once the process has its handler for signal in place, as the kernel reports it.
bool Catches(qint64 pid, int signal) {
    // The path exists only while the process does, so a program that has already ended counts as
    // not catching the signal.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromLatin1(status.readAll());
    // SigCgt is a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15, so a mask of
    // 4000 shifted right by 14 leaves 1, while SIGHUP, which is 1, is read without a shift.
    const auto match = QRegularExpression(QStringLiteral("SigCgt:\\s*([0-9a-f]+)")).match(text);
    return match.hasMatch() && (match.captured(1).toULongLong(nullptr, 16) >> (signal - 1)) & 1u;
}

// Returns without waiting for the program to be running; callers wait for its start or its end.
// The caller owns the process, and destroying a QProcess kills a program still running, so an
// ASSERT that leaves a test early leaves no program behind.
std::unique_ptr<QProcess> Start(const char* program, const QProcessEnvironment& environment,
                                const QStringList& arguments = {}) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->start(QString::fromLocal8Bit(program), arguments);
    return process;
}

// The parameter is the number of the signal to send.
class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, EndsTheProgramAsACloseDoesWithExitCodeZero) {
    const auto process = Start(CITYGRID_EXE, Offscreen());
    ASSERT_TRUE(process->waitForStarted(GuardMs));
    // Sent before the handler is in place, the signal would take its default action and kill the
    // process, which QProcess reports as CrashExit rather than NormalExit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Catches(process->processId(), GetParam()); }, GuardMs));
    ::kill(static_cast<pid_t>(process->processId()), GetParam());
    // No events are processed between the signal and this wait: waitForFinished returns false for
    // a process whose end QProcess has already noticed.
    ASSERT_TRUE(process->waitForFinished(GuardMs));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_FALSE(process->readAllStandardError().contains("Exception"));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// The signal as early as the program can take it: the moment its handler is in place, long before the
// window could be shown. The process ends by itself with code 0, not by the signal.
class EarlySignal : public ::testing::TestWithParam<int> {};

TEST_P(EarlySignal, EndsTheProgramAtOnceWithExitCodeZero) {
    // The handler is found by polling, so the signal reaches each new process at a slightly
    // different point of its startup; several runs cover more of those points than one.
    for (int run = 0; run < 5; ++run) {
        const auto process = Start(CITYGRID_EXE, Offscreen());
        ASSERT_TRUE(process->waitForStarted(GuardMs));
        const qint64 pid = process->processId();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Catches(pid, GetParam()); }, GuardMs));
        ::kill(static_cast<pid_t>(pid), GetParam());
        ASSERT_TRUE(process->waitForFinished(GuardMs));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << "run " << run;
        EXPECT_EQ(process->exitCode(), 0) << "run " << run;
        EXPECT_FALSE(process->readAllStandardError().contains("Exception")) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EarlySignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

struct NoDisplayCase {
    const char* what;
    // The complete environment of the program, not just the variables that differ.
    QProcessEnvironment environment;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysSoAndHowToRunUnderXvfbAndExitsWithOne) {
    const auto process = Start(CITYGRID_EXE, GetParam().environment);
    // No signal is sent here: the program has to end on its own, and one that kept running would
    // fail this line once the guard time is up.
    ASSERT_TRUE(process->waitForFinished(GuardMs));
    const QString error = QString::fromLocal8Bit(process->readAllStandardError());
    // Ended by itself, not by Qt's abort.
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("display"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("xvfb-run -a citygrid"))) << error.toStdString();
}

// The display variables a case does not set itself are removed, or a desktop session running the
// tests would lend the program its own display.
INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"xcb without DISPLAY",
                      Environment({{"QT_QPA_PLATFORM", "xcb"}}, {"DISPLAY", "WAYLAND_DISPLAY"})},
        NoDisplayCase{"no platform asked for, no display",
                      Environment({}, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})},
        NoDisplayCase{"wayland without WAYLAND_DISPLAY",
                      Environment({{"QT_QPA_PLATFORM", "wayland"}}, {"DISPLAY", "WAYLAND_DISPLAY"})},
        // Set, but nothing listens there: the platform plugin itself fails.
        NoDisplayCase{"an X display that does not answer",
                      Environment({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4711"}}, {"WAYLAND_DISPLAY"})}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) {
        // A test name may hold only letters, digits and underscores, and the descriptions have
        // blanks, so the index names the case: Case0 for the first.
        return std::string("Case") + std::to_string(info.index);
    });

TEST(Startup, APlatformThatIsNotInstalledIsNamedAsTheCause) {
    const auto process = Start(CITYGRID_EXE, Environment({{"QT_QPA_PLATFORM", "bogus"}}, {}));
    ASSERT_TRUE(process->waitForFinished(GuardMs));
    const QString error = QString::fromLocal8Bit(process->readAllStandardError());
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 1);
    // The match stops before the list itself, since the installed platforms differ between
    // machines.
    EXPECT_TRUE(error.contains(QStringLiteral("QT_QPA_PLATFORM asks for the platform \"bogus\", which is not "
                                              "installed; the installed ones are ")))
        << error.toStdString();
    // The one entry the list must have, as the other tests here run on it.
    EXPECT_TRUE(error.contains(QStringLiteral("offscreen"))) << error.toStdString();
    // A missing platform must not be mistaken for a missing display, which has a message of its
    // own.
    EXPECT_FALSE(error.contains(QStringLiteral("no display"))) << error.toStdString();
}

// Qt's own options are no business of the program: a platform named on the command line that does
// not exist changes nothing, and the program runs on the one of the environment.
TEST(Startup, QtsOptionsOnTheCommandLineAreNotRead) {
    // Had Qt read these arguments, -platform would have taken precedence over QT_QPA_PLATFORM and
    // the start would have failed on bogus.
    const auto process =
        Start(CITYGRID_EXE, Offscreen(),
              {QStringLiteral("-platform"), QStringLiteral("bogus"), QStringLiteral("-reverse")});
    ASSERT_TRUE(process->waitForStarted(GuardMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Catches(process->processId(), SIGTERM); }, GuardMs));
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    ASSERT_TRUE(process->waitForFinished(GuardMs));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
}

TEST(StartupFailure, ReportsOnStandardErrorAndExitsWithOneEvenWhenEndedBySignal) {
    const auto process = Start(CITYGRID_BROKEN_EXE, Offscreen());
    ASSERT_TRUE(process->waitForStarted(GuardMs));
    QString error;
    // The module is the executable's file name without its path, and the address may be any
    // uppercase hexadecimal number. The pattern is not anchored, so other output may come before
    // the report.
    const QRegularExpression report(
        QStringLiteral("Exception Exception in module %1 at [0-9A-F]+\\.\\n"
                       "The layout :/forms/Unit1\\.json of TForm1: Add_City\\.OnClick is bound to "
                       "Add_CityKlick, which is no registered method of the form\\.\\n")
            .arg(QFileInfo(QString::fromLocal8Bit(CITYGRID_BROKEN_EXE)).fileName()));
    // The report's box blocks; the text is on standard error before it opens.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            process->waitForReadyRead(50);
            // Reading takes the bytes out of the process's buffer, and the report may arrive in
            // pieces, so they are collected and the whole text is matched each time.
            error += QString::fromLocal8Bit(process->readAllStandardError());
            return report.match(error).hasMatch();
        },
        GuardMs))
        << error.toStdString();
    // Checked once, without waiting: by the time the report is written the handler must already be
    // in place, or the signal below would kill the process.
    ASSERT_TRUE(Catches(process->processId(), SIGTERM));
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    ASSERT_TRUE(process->waitForFinished(GuardMs));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    // The same signal gives 0 after a good start; here the failed start decides the exit code.
    EXPECT_EQ(process->exitCode(), 1);
}

} // namespace

// QProcess and the waits of QTest need an application object for their events. A QCoreApplication
// is enough, so the tests themselves need no display, only the program they start may.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
