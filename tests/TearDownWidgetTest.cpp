// The one tear-down rule of the controls: from the moment a control starts to go, its widget finds
// no control, so that what Qt sends the widget on its way out (hide, focus, parent and child events)
// reaches nothing half destroyed; and a form frees its controls before its window goes.
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/StaticText.h"
#include "ui/StringGrid.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Records every event that reaches a watched object while subject, a control's widget, still finds
// its control.
class ControlWatch : public QObject {
public:
    explicit ControlWatch(QWidget* subject)
        : subject_(subject) {}

    std::vector<QEvent::Type> seenWithControl;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (subject_ && TControl::OfWidget(subject_))
            seenWithControl.push_back(event->type());
        return false;
    }

private:
    QPointer<QWidget> subject_;
};

struct Kind {
    const char* name;
    TControl* (*make)(TComponent* owner);
};

void PrintTo(const Kind& kind, std::ostream* os) {
    *os << kind.name;
}

template <class T> TControl* Make(TComponent* owner) {
    return new T(owner);
}

class TearDown : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(100, 100, 400, 300);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    }

    std::unique_ptr<TForm> form;
};

TEST_P(TearDown, TheWidgetOfAControlThatIsGoingFindsNoControl) {
    TControl* control = GetParam().make(form.get());
    control->SetParent(form.get());
    control->SetBounds(10, 10, 120, 40);
    QWidget* widget = control->Widget();
    widget->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(TControl::OfWidget(widget), control);

    ControlWatch watch(widget);
    widget->installEventFilter(&watch);
    const QPointer<QWidget> gone = widget;
    delete control;

    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(watch.seenWithControl.empty())
        << "first event with a control: " << watch.seenWithControl.front();
}

TEST_P(TearDown, AFormFreesItsControlsBeforeItsWindowAndTheWindowFindsNoForm) {
    TControl* control = GetParam().make(form.get());
    control->SetParent(form.get());
    control->Widget()->setFocus(Qt::OtherFocusReason);

    QStringList freed;
    QObject::connect(control->Widget(), &QObject::destroyed,
                     [&freed] { freed << QStringLiteral("control"); });
    QObject::connect(form->Widget(), &QObject::destroyed, [&freed] { freed << QStringLiteral("window"); });
    // The window watches the children of its client surface: they leave it as the controls go.
    ControlWatch watch(form->Widget());
    form->Widget()->installEventFilter(&watch);
    form->ClientWidget()->installEventFilter(&watch);
    form.reset();

    EXPECT_EQ(freed, (QStringList{QStringLiteral("control"), QStringLiteral("window")}));
    EXPECT_TRUE(watch.seenWithControl.empty())
        << "first event with a form: " << watch.seenWithControl.front();
}

// Notes, as it goes, whether widget still found a control: held by a handler of the control, it
// goes with that control's own members, before the destructors of its base classes run.
class GoneWithTheMembers {
public:
    GoneWithTheMembers(QWidget* widget, std::optional<bool>* foundControl)
        : widget_(widget)
        , foundControl_(foundControl) {}
    ~GoneWithTheMembers() { *foundControl_ = widget_ && TControl::OfWidget(widget_); }
    GoneWithTheMembers(const GoneWithTheMembers&) = delete;
    GoneWithTheMembers& operator=(const GoneWithTheMembers&) = delete;

private:
    QPointer<QWidget> widget_;
    std::optional<bool>* foundControl_;
};

// A control's handler that holds held and does nothing else; where the control has no handler of
// its own, one that it keeps as a member all the same (a form's registered methods).
struct Holding {
    const char* name;
    TControl* (*make)(TComponent* owner);
    void (*hold)(TControl* control, const std::shared_ptr<GoneWithTheMembers>& held);
};

void PrintTo(const Holding& holding, std::ostream* os) {
    *os << holding.name;
}

class TearDownOfMembers : public ::testing::TestWithParam<Holding> {};

TEST_P(TearDownOfMembers, TheWidgetFindsNoControlOnceTheControlsOwnMembersGo) {
    TForm form(nullptr);
    TControl* control = GetParam().make(&form);
    std::optional<bool> foundControl;
    GetParam().hold(control, std::make_shared<GoneWithTheMembers>(control->Widget(), &foundControl));
    ASSERT_EQ(TControl::OfWidget(control->Widget()), control);
    ASSERT_FALSE(foundControl.has_value());

    delete control;

    ASSERT_TRUE(foundControl.has_value()) << "the handler outlived its control";
    EXPECT_FALSE(*foundControl);
}

// A form whose registered methods the test may add to.
class RegisteringForm : public TForm {
public:
    using TForm::RegisterMethod;
    using TForm::TForm;
};

template <class T> void HoldInOnClick(TControl* control, const std::shared_ptr<GoneWithTheMembers>& held) {
    static_cast<T*>(control)->OnClick = [held](TObject*) {};
}

INSTANTIATE_TEST_SUITE_P(
    Controls, TearDownOfMembers,
    ::testing::Values(Holding{"TButton", Make<TButton>, HoldInOnClick<TButton>},
                      Holding{"TStaticText", Make<TStaticText>, HoldInOnClick<TStaticText>},
                      Holding{"TStringGrid", Make<TStringGrid>,
                              [](TControl* control, const std::shared_ptr<GoneWithTheMembers>& held) {
                                  static_cast<TStringGrid*>(control)->OnDrawCell = [held](auto&&...) {};
                              }},
                      Holding{"TForm", Make<RegisteringForm>,
                              [](TControl* control, const std::shared_ptr<GoneWithTheMembers>& held) {
                                  static_cast<RegisteringForm*>(control)->RegisterMethod(
                                      QStringLiteral("Held"), std::any(held));
                              }}),
    [](const ::testing::TestParamInfo<Holding>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Controls, TearDown,
                         ::testing::Values(Kind{"TEdit", Make<TEdit>}, Kind{"TButton", Make<TButton>},
                                           Kind{"TStaticText", Make<TStaticText>},
                                           Kind{"TStringGrid", Make<TStringGrid>}),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
