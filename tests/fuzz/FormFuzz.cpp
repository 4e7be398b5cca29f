// Drives the real form, in-process on the offscreen platform, with each input: the bytes before the
// first NUL are the row text, those after it the city's name (UTF-8; a broken sequence reads as
// U+FFFD). Each text is entered into its edit box as a person would: a short text of printable
// characters typed key by key, any other pasted through the clipboard with Ctrl+V (typing a long text
// key by key costs a relayout of the whole box per key). Then Add_City is clicked. A failure goes to
// Application->OnException, which the harness assigns to capture it in place of the box; a label of
// an added city is clicked and its "City : " box closed with Enter.
//
// After each input, and whatever the inputs before it: the outcome is the one the two texts give, the
// cells hold what was added, and every city label lies over its cell or is hidden; else abort().

#include "core/Exception.h"
#include "core/Format.h"
#include "forms/Unit1.h"
#include "tests/support/Addition.h"
#include "tests/support/BoxCloser.h"
#include "tests/support/CityLabels.h"
#include "tests/support/Counters.h"
#include "tests/support/Input.h"
#include "ui/Application.h"
#include "ui/StaticText.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// Longer texts, and any with a character no key types, are pasted.
constexpr qsizetype TypedLength = 32;

TForm1* form = nullptr;
BoxCloser* closer = nullptr;
PaintPasses* passes = nullptr;
std::optional<QString> reported;
std::array<std::optional<QString>, 5> cities;

[[noreturn]] void Fail(const QString& what, const QString& row, const QString& city) {
    std::fprintf(stderr, "FormFuzz: %s\n  row text: %s\n  city: %s\n", qPrintable(what),
                 qPrintable(Escaped(row, 200)), qPrintable(Escaped(city, 200)));
    std::abort();
}

QWindow* Window() {
    return form->Widget()->windowHandle();
}

bool Typable(const QString& text) {
    if (text.size() > TypedLength)
        return false;
    for (const char32_t c : text.toUcs4())
        if (!QChar::isPrint(c))
            return false;
    return true;
}

void Enter(TEdit* edit, const QString& text) {
    ClickThroughWindow(edit->Widget());
    QTest::keyClick(Window(), Qt::Key_A, Qt::ControlModifier);
    if (Typable(text)) {
        QTest::keyClick(Window(), Qt::Key_Delete);
        for (const char32_t c : text.toUcs4())
            QTest::sendKeyEvent(QTest::Click, Window(), Qt::Key_unknown, QString::fromUcs4(&c, 1),
                                Qt::NoModifier);
    } else {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(Window(), Qt::Key_V, Qt::ControlModifier);
    }
}

void FinishPainting() {
    passes->FinishPainting();
}

// The program's own shutdown: every label newest first, then the form, then the Qt application,
// which frees what fontconfig holds for it. libFuzzer ends the process with exit(), which runs what
// was registered newest first, while Qt makes some of its statics lazily, during an input; so this is
// registered again after every input, and the last registration runs before any of them goes.
void TearDown() {
    static bool done = false;
    if (std::exchange(done, true))
        return;
    delete closer;
    closer = nullptr;
    delete passes;
    passes = nullptr;
    Application->OnException = nullptr;
    Application->Shutdown();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt keeps argc and argv; libFuzzer's flags are none of its business.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    Application->Initialize(qtArgc, qtArgv);
    Application->CreateForm(Form1);
    form = Form1;
    if (!form)
        Fail(QStringLiteral("the form could not be made"), {}, {});
    form->Show();
    if (!QTest::qWaitForWindowExposed(form->Widget()))
        Fail(QStringLiteral("the form never showed"), {}, {});
    Application->OnException = [](TObject*, const Exception& e) {
        if (reported)
            Fail(QStringLiteral("a second failure was reported: \"%1\"").arg(e.Message()), {}, {});
        reported = ReportText(e.Message());
    };
    closer = new BoxCloser([] { return static_cast<int>(Qt::Key_Return); });
    passes = new PaintPasses(form->Widget()->window());
    std::atexit(TearDown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const std::size_t split = std::find(bytes, bytes + size, '\0') - bytes;
    const QString rowInput = QString::fromUtf8(bytes, static_cast<qsizetype>(split));
    const QString cityInput =
        split < size ? QString::fromUtf8(bytes + split + 1, static_cast<qsizetype>(size - split - 1))
                     : QString();

    Enter(form->Row_Num, rowInput);
    Enter(form->City_name, cityInput);
    FinishPainting();
    // What the boxes hold now is what the click reads.
    const QString row = form->Row_Num->Text();
    const QString city = form->City_name->Text();
    if (row != rowInput || city != cityInput)
        Fail(QStringLiteral("the boxes hold other texts than were entered"), row, city);

    const ExpectedAddition outcome = ExpectAddition(row, *form->StringGrid1);
    const std::optional<int> number = outcome.row;
    const QString& refusal = outcome.refusal;

    reported.reset();
    ClickThroughWindow(form->Add_City->Widget());
    FinishPainting();
    if (number && reported)
        Fail(QStringLiteral("the row was refused: \"%1\"").arg(*reported), row, city);
    if (!number && reported != refusal)
        Fail(QStringLiteral("the refusal reads \"%1\" where \"%2\" was due")
                 .arg(reported.value_or(QStringLiteral("(none)")), refusal),
             row, city);
    if (number)
        cities[*number] = city;

    TStringGrid* grid = form->StringGrid1;
    for (int r = 0; r < grid->RowCount(); ++r)
        if (grid->Cells(2, r) != cities[r].value_or(QString()) ||
            (grid->Objects(1, r) != nullptr) != cities[r].has_value())
            Fail(QStringLiteral("row %1 does not hold what was added to it").arg(r), row, city);
    if (const QString wrong = CityLabelViolation(*form); !wrong.isEmpty())
        Fail(wrong, row, city);

    if (number) {
        auto* label = dynamic_cast<TStaticText*>(grid->Objects(1, *number));
        if (label->Widget()->isVisible()) {
            ClickThroughWindow(label->Widget());
            FinishPainting();
            const std::vector<BoxCloser::Box> boxes = closer->Take();
            if (boxes.size() != 1 || !boxes.front().closed)
                Fail(QStringLiteral("a click on the label opened %1 boxes that closed").arg(boxes.size()),
                     row, city);
            const BoxCloser::Box& box = boxes.front();
            if (box.title != Application->Title() || !ShowsText(box.text, QStringLiteral("City : ") + city))
                Fail(QStringLiteral("the label's box reads \"%1\"").arg(Escaped(box.text, 200)), row, city);
            if (!box.screen.contains(box.geometry))
                Fail(QStringLiteral("the label's box reaches beyond the screen"), row, city);
        }
    }
    if (!closer->Take().empty())
        Fail(QStringLiteral("a box opened that nothing asked for"), row, city);
    std::atexit(TearDown);
    return 0;
}
