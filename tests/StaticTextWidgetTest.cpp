/*
 * Checks a TStaticText label from the outside: its size, its pixels, its place among its siblings,
 * and the clicks and wheel turns that reach or pass it. The fixture shows one parent window and
 * remembers the labels it makes, so that they are freed before that window. Sizes are held against
 * QFontMetrics and pictures against the background colour or a QLabel with the same text. Mouse
 * and wheel input goes to the native window, so Qt itself picks the widget that receives it. Tests
 * that count events first let pending paints run, so that only the writes under test are counted.
 */
#include "tests/support/BareParent.h"
#include "tests/support/Counters.h"
#include "tests/support/ModalBox.h"
#include "ui/Application.h"
#include "ui/Graphics.h"
#include "ui/StaticText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A widget whose paint tells that a paint pass of its window has run.
class Sentinel : public QWidget {
public:
    using QWidget::QWidget;
    // Grows with each paint and is never reset; Flush makes a new sentinel each time so that it
    // starts from zero.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The one background colour that Ink, Reference and the pixel tests share; they must agree on it
// for a comparison to mean anything.
QColor Face() {
    return ToQColor(clBtnFace);
}

// The bounding box of the pixels that are not the label's background.
QRect Ink(const QImage& image) {
    // Starts null, and uniting a null rectangle with a pixel gives that pixel, so an image without
    // ink returns null. Ink at (3, 5) and (7, 9) gives left 3, top 5, right 7, bottom 9: right and
    // bottom are the last inked column and row.
    QRect ink;
    // The comparison below is exact, so even a faint antialiased edge counts as ink.
    const QRgb background = Face().rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Draws the widget into an image whether or not it is on the screen. The fixed format matters
// because two QImages of different formats never compare equal.
QImage Picture(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Qt's own label drawing the same text as plain text: the reference for glyphs, direction and
// wrapping.
QImage Reference(const QString& text, const QFont& font, QSize size, Qt::Alignment alignment) {
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
    label.setFont(font);
    label.setAlignment(alignment);
    label.setWordWrap(true);
    label.setMargin(0);
    // Fills the label from the palette set below, so that pixels without a glyph equal Face() and
    // whole images can be compared.
    label.setAutoFillBackground(true);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Face());
    palette.setColor(QPalette::WindowText, ToQColor(clWindowText));
    label.setPalette(palette);
    // The size must be that of the label under test, or the images would differ whatever the
    // glyphs.
    label.resize(size);
    return Picture(&label);
}

QString LongName() {
    QString name;
    while (name.size() < 10000)
        name += QStringLiteral("Llanfair ");
    // The loop adds nine characters at a time and stops at 10008, so the cut leaves 1111 whole
    // words and a final "L".
    name.truncate(10000);
    return name;
}

// One visible 400 by 300 form for each test. Labels are owned by Application and lie on the form,
// so both lists are involved when one is freed.
class StaticText : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TBareParent(Application);
        // Labels take this font once they are on the form, so expected sizes are measured with the
        // form's font.
        form->Widget()->setFont(TFont().ToQFont());
        form->Widget()->resize(400, 300);
        form->Widget()->show();
        // Clicks and paints need an exposed window; when the wait fails, the test body is skipped.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    }
    void TearDown() override {
        // Application owns the labels, so they are freed one by one while their parent still
        // exists. A test that deletes a label itself must take it out of made first, or it would
        // be freed twice here.
        for (TStaticText* label : made)
            delete label;
        delete form;
    }

    // The caption goes in before the parent, so the label is measured once on its own and again in
    // the form's font. AutoSize stays on: a test that wants fixed bounds sets them after this
    // call, and again after every change of caption.
    TStaticText* Make(const QString& caption) {
        auto* label = new TStaticText(Application);
        made.push_back(label);
        label->SetCaption(caption);
        label->SetParent(form);
        return label;
    }

    // Runs the window's pending paints: when a widget updated now has painted, every paint queued
    // before it has run as well.
    void Flush() {
        auto* sentinel = new Sentinel(form->Widget());
        // Ends at (394, 294), just inside the form's 400 by 300, since a widget outside the
        // visible area would never paint.
        sentinel->setGeometry(390, 290, 4, 4);
        sentinel->show();
        sentinel->update();
        // Expected rather than asserted, so that the sentinel is deleted even when the wait times
        // out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sentinel->paints > 0; }));
        delete sentinel;
        // Removing the sentinel uncovers its spot; the work this queues is done here and not
        // during the caller's count.
        QCoreApplication::processEvents();
    }

    // The label must already lie on the form. Points outside the label are allowed, and the click
    // tests use them to aim just past its edges.
    QPoint WindowPoint(TStaticText* label, QPoint inLabel) const {
        return label->Widget()->mapTo(form->Widget(), inLabel);
    }

    // Goes to the native window and not to the label's widget, so a label that is covered or
    // hidden does not get the click.
    void Click(TStaticText* label, QPoint inLabel) {
        QTest::mouseClick(form->Widget()->windowHandle(), Qt::LeftButton, {}, WindowPoint(label, inLabel));
    }

    TBareParent* form = nullptr;
    // Holds the labels TearDown has to delete, including those a test creates without Make.
    std::vector<TStaticText*> made;
};

TEST_F(StaticText, StartsEmptyLeftJustifiedAutoSizedAtTheCornerOwnedAndUnshown) {
    // Made by hand, because Make would give it a caption and a parent.
    auto* label = new TStaticText(Application);
    made.push_back(label);
    EXPECT_EQ(label->Owner(), Application);
    EXPECT_EQ(Application->Components(Application->ComponentCount() - 1), label);
    EXPECT_EQ(label->Caption(), QString());
    EXPECT_EQ(label->Alignment(), taLeftJustify);
    EXPECT_TRUE(label->AutoSize());
    EXPECT_EQ(label->Left(), 0);
    EXPECT_EQ(label->Top(), 0);
    // An empty caption has no advance, which leaves only the fixed margin: 0 + 4.
    EXPECT_EQ(label->Width(), 4);
    EXPECT_EQ(label->Parent(), nullptr);
    // Without a parent it is not on any screen, not even as a window of its own.
    EXPECT_FALSE(label->Widget()->isVisible());
    EXPECT_EQ(label->Widget()->focusPolicy(), Qt::NoFocus);
    // With this attribute Qt does not clear the area before a paint, so the label has to fill
    // every pixel itself.
    EXPECT_TRUE(label->Widget()->testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(StaticText, GoesOnTheParentAboveEarlierSiblingsAndLeavesItsListsWhenFreed) {
    TStaticText* first = Make(QStringLiteral("Oslo"));
    TStaticText* second = Make(QStringLiteral("Bergen"));
    EXPECT_EQ(second->Parent(), form);
    EXPECT_TRUE(second->Widget()->isVisible());
    const QObjectList& stack = form->Widget()->children();
    // Qt paints children in list order, so a higher index lies on top.
    EXPECT_GT(stack.indexOf(second->Widget()), stack.indexOf(first->Widget()));
    // Both labels sit at (0, 0), so this point is inside both and the answer shows which is
    // uppermost.
    EXPECT_EQ(form->Widget()->childAt(2, 2), second->Widget());

    const int controls = form->ControlCount();
    const int components = Application->ComponentCount();
    delete second;
    // Drops the pointer just deleted, which works because second was the last label made. Without
    // it TearDown would free the label again.
    made.pop_back();
    EXPECT_EQ(form->ControlCount(), controls - 1);
    EXPECT_EQ(Application->ComponentCount(), components - 1);
    EXPECT_EQ(form->Widget()->childAt(2, 2), first->Widget());
}

struct Name {
    const char* what;
    QString caption;
};

// GoogleTest finds this by argument type and prints the short name instead of a caption that may
// run to ten thousand characters.
void PrintTo(const Name& name, std::ostream* os) {
    *os << name.what;
}

class AutoSizeOf : public StaticText, public ::testing::WithParamInterface<Name> {};

TEST_P(AutoSizeOf, IsTheOneLineExtentInTheFormsFontPlusFourEachWay) {
    const QString& caption = GetParam().caption;
    // Captioned before it has a parent, then measured again in the form's font.
    TStaticText* label = Make(caption);
    // Measures the string literally, so "&&" counts as two characters and the tags in
    // "<b>Rome</b>" count as text; the label must do the same.
    const QFontMetrics metrics(form->Widget()->font());
    EXPECT_EQ(label->Caption(), caption);
    EXPECT_EQ(label->Widget()->font(), form->Widget()->font());
    // A caption 30 pixels wide makes a label 34 wide. The height depends on the font alone, so the
    // empty caption is as tall as the others.
    EXPECT_EQ(label->Width(), metrics.horizontalAdvance(caption) + 4);
    EXPECT_EQ(label->Height(), metrics.height() + 4);
    EXPECT_EQ(label->Left(), 0);
    EXPECT_EQ(label->Top(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, AutoSizeOf,
    ::testing::Values(Name{"latin", QStringLiteral("Paris")}, Name{"ampersand", QStringLiteral("R&D && Co")},
                      Name{"accents", QStringLiteral("São Paulo")}, Name{"umlaut", QStringLiteral("Zürich")},
                      Name{"cjk", QStringLiteral("東京")}, Name{"arabic", QStringLiteral("القاهرة")},
                      Name{"markup", QStringLiteral("<b>Rome</b>")}, Name{"empty", QString()},
                      Name{"ten thousand characters", LongName()}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.what);
        // Test names may hold only letters, digits and underscores, so "ten thousand characters"
        // becomes "ten_thousand_characters".
        name.replace(u' ', u'_');
        return name.toStdString();
    });

TEST_F(StaticText, CountsEveryAmpersandInItsWidth) {
    TStaticText* with = Make(QStringLiteral("R&D"));
    TStaticText* without = Make(QStringLiteral("RD"));
    // Both widths include the four extra pixels, so the difference leaves just the ampersand's
    // advance.
    EXPECT_EQ(with->Width() - without->Width(), QFontMetrics(form->Widget()->font()).horizontalAdvance(u'&'));
}

TEST_F(StaticText, RefitsWhenCaptionOrFontChangeButNeverWhenBoundsAreWritten) {
    TStaticText* label = Make(QStringLiteral("Paris"));
    // This is not the fitted size, yet it stays although AutoSize is on. Writing the same caption
    // or another alignment afterwards must not refit it either.
    label->SetBounds(163, 260, 64, 24);
    label->SetCaption(QStringLiteral("Paris"));
    label->SetAlignment(taCenter);
    EXPECT_EQ(label->BoundsRect(), QRect(163, 260, 64, 24));

    // A caption that really changes refits width and height and leaves the corner at (163, 260).
    label->SetCaption(QStringLiteral("Lyon"));
    const QFontMetrics small(form->Widget()->font());
    EXPECT_EQ(label->BoundsRect(),
              QRect(163, 260, small.horizontalAdvance(QStringLiteral("Lyon")) + 4, small.height() + 4));

    QFont bigger = form->Widget()->font();
    bigger.setPixelSize(30);
    // The label is not touched here: the new font reaches it through its parent, and that alone
    // has to refit it.
    form->Widget()->setFont(bigger);
    const QFontMetrics big(bigger);
    EXPECT_EQ(label->BoundsRect(),
              QRect(163, 260, big.horizontalAdvance(QStringLiteral("Lyon")) + 4, big.height() + 4));

    // Off, the label keeps the size it was given.
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 50, 20);
    label->SetCaption(QStringLiteral("Marseille"));
    EXPECT_EQ(label->BoundsRect(), QRect(10, 10, 50, 20));
    // Switching AutoSize back on fits the label at once, to the caption it was given while it was
    // off.
    label->SetAutoSize(true);
    EXPECT_EQ(label->Width(), big.horizontalAdvance(QStringLiteral("Marseille")) + 4);
}

TEST_F(StaticText, WritesThatFindTheirValueInPlaceMoveResizeAndRepaintNothing) {
    TStaticText* label = Make(QStringLiteral("Paris"));
    label->SetBounds(163, 260, 64, 24);
    label->SetAlignment(taCenter);
    Flush();
    // Attached after Flush, so the events of the setup above are not counted.
    EventCounter counter(label->Widget());

    label->SetLeft(163);
    label->SetTop(260);
    label->SetWidth(64);
    label->SetHeight(24);
    label->SetBounds(163, 260, 64, 24);
    label->SetCaption(QStringLiteral("Paris"));
    label->SetAlignment(taCenter);
    // The size of 64 by 24 is not the fitted one, so a refit on this repeated value would show up
    // as a resize.
    label->SetAutoSize(true);
    label->SetVisible(true);
    label->SetParent(form);
    Flush();
    EXPECT_EQ(counter.Total(), 0) << counter.moves << " moves, " << counter.resizes << " resizes, "
                                  << counter.paints << " paints";

    // The same counter sees a write that changes something.
    label->SetAlignment(taRightJustify);
    Flush();
    EXPECT_GT(counter.paints, 0);
    // The label is visible, so the move event arrives during the call and no Flush is needed.
    label->SetLeft(170);
    EXPECT_EQ(counter.moves, 1);
    EXPECT_EQ(counter.resizes, 0);
}

TEST_F(StaticText, PaintsItsWholeRectangleInTheFormsColourWithoutAFrame) {
    TStaticText* label = Make(QString());
    label->SetBounds(20, 20, 64, 24);
    const QImage empty = Picture(label->Widget());
    EXPECT_EQ(empty.size(), QSize(64, 24));
    // Without a caption there must be no ink at all; a frame or an unpainted spot would show here.
    EXPECT_TRUE(Ink(empty).isNull());

    label->SetCaption(QStringLiteral("Paris"));
    // The new caption refitted the label, so the bounds are set again before the picture is taken.
    label->SetBounds(20, 20, 64, 24);
    const QImage picture = Picture(label->Widget());
    // The last column of 64 is 63 and the last row of 24 is 23. A frame would colour these
    // corners.
    for (const QPoint corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 23), QPoint(63, 23)})
        EXPECT_EQ(picture.pixelColor(corner), Face()) << corner.x() << "," << corner.y();
    // Antialiased glyphs: some pixels lie nearer the text colour than the background.
    const auto distance = [](QColor a, QColor b) {
        // Adds up the differences of the three channels. With black text on a 240 grey, a pixel of
        // 100 grey lies 300 from the text and 420 from the background, so it counts as text.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    bool textColour = false;
    for (int y = 0; y < picture.height() && !textColour; ++y)
        for (int x = 0; x < picture.width() && !textColour; ++x)
            textColour = distance(picture.pixelColor(x, y), ToQColor(clWindowText)) <
                         distance(picture.pixelColor(x, y), Face());
    EXPECT_TRUE(textColour);
}

// Pairs each alignment of the label with the Qt flag that must give the same picture; the two have
// to be kept in step.
struct Drawing {
    const char* what;
    QString caption;
    TAlignment alignment;
    QSize size;
    Qt::Alignment reference;
};

void PrintTo(const Drawing& drawing, std::ostream* os) {
    *os << drawing.what;
}

class DrawingOf : public StaticText, public ::testing::WithParamInterface<Drawing> {};

TEST_P(DrawingOf, IsQtsPlainTextAtTheTopEdge) {
    const Drawing& d = GetParam();
    TStaticText* label = Make(d.caption);
    // Set after Make has fitted the label; the alignment written next does not refit it.
    label->SetBounds(10, 10, d.size.width(), d.size.height());
    label->SetAlignment(d.alignment);
    const QImage picture = Picture(label->Widget());
    // Two blank pictures would be equal too, so the comparison below counts only when something
    // was drawn.
    EXPECT_FALSE(Ink(picture).isNull());
    // Every pixel has to match, which covers glyphs, text direction, line breaks and horizontal
    // place in one check.
    EXPECT_EQ(picture, Reference(d.caption, form->Widget()->font(), d.size, d.reference | Qt::AlignTop));
}

INSTANTIATE_TEST_SUITE_P(
    Captions, DrawingOf,
    ::testing::Values(Drawing{"left", QStringLiteral("Paris"), taLeftJustify, {64, 24}, Qt::AlignLeft},
                      Drawing{"centred", QStringLiteral("Paris"), taCenter, {64, 24}, Qt::AlignHCenter},
                      Drawing{"right", QStringLiteral("Paris"), taRightJustify, {64, 24}, Qt::AlignRight},
                      Drawing{"ampersand", QStringLiteral("R&D"), taCenter, {64, 24}, Qt::AlignHCenter},
                      Drawing{"markup", QStringLiteral("<b>Rome</b>"), taCenter, {90, 24}, Qt::AlignHCenter},
                      Drawing{
                          "wrapped", QStringLiteral("Rio de Janeiro"), taCenter, {64, 60}, Qt::AlignHCenter},
                      Drawing{"accents", QStringLiteral("São Paulo"), taCenter, {64, 60}, Qt::AlignHCenter},
                      Drawing{"arabic", QStringLiteral("القاهرة"), taCenter, {64, 24}, Qt::AlignHCenter},
                      Drawing{"cjk", QStringLiteral("東京"), taCenter, {64, 24}, Qt::AlignHCenter}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(StaticText, CentresEachLineAndStartsAtTheTopEdge) {
    TStaticText* label = Make(QStringLiteral("Paris"));
    label->SetBounds(10, 10, 64, 24);
    label->SetAlignment(taCenter);
    const QRect ink = Ink(Picture(label->Widget()));
    // The last column is 63, so ink from 17 to 45 leaves 17 pixels on the left and 18 on the
    // right. One pixel of difference is allowed for rounding.
    EXPECT_LE(std::abs(ink.left() - (63 - ink.right())), 1) << ink.left() << " " << ink.right();
    const QFontMetrics metrics(form->Widget()->font());
    // Not centred vertically: the glyphs lie within the first line's box.
    EXPECT_LT(ink.bottom(), metrics.height());
    EXPECT_LT(ink.top(), (24 - metrics.height()) / 2 + 1);

    label->SetCaption(QStringLiteral("Rio de Janeiro"));
    // The longer caption has just been fitted on one line; narrowing it back to 64 is what makes
    // it wrap, and 60 gives the further lines room.
    label->SetBounds(10, 10, 64, 60);
    const QRect wrapped = Ink(Picture(label->Widget()));
    EXPECT_GT(wrapped.bottom(), metrics.height()) << "the caption wraps onto further lines";
    EXPECT_LE(wrapped.right(), 63);
}

TEST_F(StaticText, ShowsAnAmpersandAsTypedNotAsAMnemonic) {
    TStaticText* label = Make(QStringLiteral("R&D"));
    label->SetBounds(10, 10, 64, 24);
    const QImage picture = Picture(label->Widget());
    // Same size, format and background as the picture, so that only the drawing of the text can
    // make the two differ.
    QImage mnemonic(picture.size(), QImage::Format_RGB32);
    mnemonic.fill(Face());
    QPainter painter(&mnemonic);
    painter.setFont(form->Widget()->font());
    painter.setPen(ToQColor(clWindowText));
    // With this flag Qt drops the ampersand and underlines the letter after it, which is the
    // result the label must not give.
    painter.drawText(QRect(QPoint(), picture.size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                     QStringLiteral("R&D"));
    painter.end();
    EXPECT_NE(picture, mnemonic);
    const QFontMetrics metrics(form->Widget()->font());
    // Any difference would satisfy the check above, so this one asks for the full width of three
    // characters. Two pixels are left for the blank edges of the glyphs.
    EXPECT_GE(Ink(picture).width(), metrics.horizontalAdvance(QStringLiteral("R&D")) - 2);
}

TEST_F(StaticText, ClicksAnywhereOverItRaiseOnClickWithItselfAsSender) {
    TStaticText* label = Make(QStringLiteral("Paris"));
    label->SetBounds(163, 260, 64, 24);
    std::vector<TObject*> senders;
    label->OnClick = [&](TObject* sender) { senders.push_back(sender); };

    // The four corner pixels of a 64 by 24 label and its middle, so that no part of the rectangle
    // is deaf to clicks.
    const QPoint points[] = {{0, 0}, {63, 0}, {0, 23}, {63, 23}, {32, 12}};
    for (const QPoint point : points)
        Click(label, point);
    // One entry for each point: a missing or doubled click changes the length.
    EXPECT_EQ(senders, std::vector<TObject*>(std::size(points), label));

    senders.clear();
    QTest::mouseClick(form->Widget()->windowHandle(), Qt::RightButton, {}, WindowPoint(label, {5, 5}));
    // Column 64 is the first one past the right edge, and -1 in the next line is the last one
    // before the left edge.
    QTest::mouseClick(form->Widget()->windowHandle(), Qt::LeftButton, {}, WindowPoint(label, {64, 12}));
    QTest::mouseClick(form->Widget()->windowHandle(), Qt::LeftButton, {}, WindowPoint(label, {-1, 12}));
    // Pressed over it, released elsewhere: no click.
    QTest::mousePress(form->Widget()->windowHandle(), Qt::LeftButton, {}, WindowPoint(label, {5, 5}));
    QTest::mouseRelease(form->Widget()->windowHandle(), Qt::LeftButton, {}, WindowPoint(label, {90, 5}));
    EXPECT_TRUE(senders.empty());
}

TEST_F(StaticText, AClickReachesOnlyTheUppermostLabel) {
    TStaticText* below = Make(QStringLiteral("Below"));
    TStaticText* above = Make(QStringLiteral("Above"));
    below->SetBounds(100, 100, 64, 24);
    // The labels share columns 120 to 163, and the later one lies on top there.
    above->SetBounds(120, 100, 64, 24);
    int belowClicks = 0;
    int aboveClicks = 0;
    below->OnClick = [&](TObject*) { ++belowClicks; };
    above->OnClick = [&](TObject*) { ++aboveClicks; };
    // Window column 122, inside both labels, so the one underneath must stay silent.
    Click(above, {2, 12});
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(belowClicks, 0);
    // Window column 102, which only the lower label covers.
    Click(below, {2, 12});
    EXPECT_EQ(belowClicks, 1);
}

// A widget that takes every wheel and tells where and how far it turned.
class WheelTaker : public QWidget {
public:
    using QWidget::QWidget;
    // The position is in the taker's own coordinates, so a wrong mapping by the label shows up.
    struct Turn {
        QPoint position;
        QPoint angle;
    };
    std::vector<Turn> turns;

protected:
    void wheelEvent(QWheelEvent* event) override {
        turns.push_back({event->position().toPoint(), event->angleDelta()});
        // An accepted wheel does not travel on to the parent, so each turn is recorded once.
        event->accept();
    }
};

// A wheel turned over a point of the window, delivered as the window system delivers it.
void TurnWheel(QWidget* window, QPoint at, QPoint angle) {
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Sent to the native window, so Qt looks up the label under the point first and the label has
    // to pass the wheel on.
    QApplication::sendEvent(window->windowHandle(), &wheel);
}

struct WheelCase {
    const char* what;
    QPoint angle;
};

void PrintTo(const WheelCase& wheel, std::ostream* os) {
    *os << wheel.what;
}

class WheelOverALabel : public StaticText, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelOverALabel, GoesToTheWidgetBeneathItAtThatPoint) {
    // Made before the labels, which puts it below them in the stack.
    auto* beneath = new WheelTaker(form->Widget());
    beneath->setGeometry(50, 60, 200, 100);
    beneath->show();
    auto* elsewhere = new WheelTaker(form->Widget());
    elsewhere->setGeometry(260, 60, 100, 100);
    elsewhere->show();
    // Two labels, one over the other, both over the widget: the wheel passes through both.
    TStaticText* lower = Make(QStringLiteral("Lower"));
    TStaticText* upper = Make(QStringLiteral("Upper"));
    lower->SetBounds(100, 80, 64, 24);
    upper->SetBounds(110, 80, 64, 24);
    Flush();

    // The first point is (140, 92) in the window, under both labels; the second is (103, 85),
    // under the lower one alone. Beneath starts at (50, 60), so it must report (90, 32) and (53,
    // 25).
    for (const auto& [label, inLabel] : {std::pair{upper, QPoint(30, 12)}, std::pair{lower, QPoint(3, 5)}}) {
        beneath->turns.clear();
        const QPoint at = WindowPoint(label, inLabel);
        TurnWheel(form->Widget(), at, GetParam().angle);
        // Exactly one: two labels on top of each other must not deliver the same turn twice. The
        // assertion also guards the indexing below.
        ASSERT_EQ(beneath->turns.size(), 1u) << label->Caption().toStdString();
        EXPECT_EQ(beneath->turns[0].position, beneath->mapFrom(form->Widget(), at));
        EXPECT_EQ(beneath->turns[0].angle, GetParam().angle);
    }
    EXPECT_TRUE(elsewhere->turns.empty());
    delete beneath;
    delete elsewhere;
}

INSTANTIATE_TEST_SUITE_P(Wheels, WheelOverALabel,
                         ::testing::Values(WheelCase{"down", QPoint(0, -120)},
                                           WheelCase{"up", QPoint(0, 120)}, WheelCase{"left", QPoint(120, 0)},
                                           WheelCase{"right", QPoint(-120, 0)},
                                           WheelCase{"fine", QPoint(0, -15)}),
                         [](const auto& info) { return std::string(info.param.what); });

// What lies beneath a label as a child of a sibling gets the wheel, in its own coordinates.
TEST_F(StaticText, TheWheelReachesTheDeepestWidgetBeneath) {
    // A plain widget that takes no wheel itself; handing the turn to it instead of its child would
    // leave inner with nothing.
    auto* outer = new QWidget(form->Widget());
    outer->setGeometry(40, 40, 300, 200);
    auto* inner = new WheelTaker(outer);
    inner->setGeometry(20, 30, 200, 100);
    outer->show();
    TStaticText* label = Make(QStringLiteral("Paris"));
    label->SetBounds(100, 90, 64, 24);
    // Makes sure the label lies over outer, so the wheel meets the label first.
    label->Widget()->raise();
    Flush();
    // The point is (110, 100) in the window. Inner starts at (40 + 20, 40 + 30) = (60, 70), so it
    // must see (50, 30).
    const QPoint at = WindowPoint(label, {10, 10});
    TurnWheel(form->Widget(), at, QPoint(0, -120));
    ASSERT_EQ(inner->turns.size(), 1u);
    EXPECT_EQ(inner->turns[0].position, inner->mapFrom(form->Widget(), at));
    // Takes inner with it, as its Qt child.
    delete outer;
}

// A caption far longer than the label can show draws exactly what its beginning draws.
TEST_F(StaticText, AMegabyteCaptionShowsAsItsBeginning) {
    QString huge;
    // Adds 14 characters at a time until the length reaches at least 1048576.
    while (huge.size() < (1 << 20))
        huge += QStringLiteral("Llanfair pwll ");
    TStaticText* label = Make(huge);
    // Keeps the label from being fitted to the whole text again; the bounds below then stand.
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 64, 24);
    label->SetAlignment(taCenter);
    // Two thousand characters are still far more than 64 by 24 pixels can show, so both labels
    // must fill up with the same glyphs.
    TStaticText* beginning = Make(huge.left(2000));
    beginning->SetAutoSize(false);
    beginning->SetBounds(100, 10, 64, 24);
    beginning->SetAlignment(taCenter);
    Flush();
    EXPECT_EQ(Picture(label->Widget()), Picture(beginning->Widget()));
    // Rules out that the two pictures match only because both are blank.
    EXPECT_TRUE(Ink(Picture(label->Widget())).isValid());
}

TEST_F(StaticText, NeverTakesTheFocus) {
    auto* edit = new QLineEdit(form->Widget());
    edit->setGeometry(10, 200, 100, 21);
    edit->show();
    form->Widget()->activateWindow();
    edit->setFocus();
    // Activating a window takes effect through events, so the focus is waited for. Without it the
    // later checks would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    TStaticText* label = Make(QStringLiteral("Paris"));
    label->SetBounds(10, 10, 64, 24);
    int clicks = 0;
    label->OnClick = [&](TObject*) { ++clicks; };
    Click(label, {10, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(edit->hasFocus());
    // Tab moves the focus along the window's chain, which is the second way, besides a click, that
    // the label could get it.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), label->Widget());
    delete edit;
}

TEST_F(StaticText, AFailureInTheClickHandlerGoesToTheErrorReport) {
    TStaticText* label = Make(QStringLiteral("Paris"));
    label->SetBounds(10, 10, 64, 24);
    label->OnClick = [](TObject*) {
        throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
    };
    // The click runs inside the capture because the box it causes blocks until it is dismissed.
    const auto seen = CaptureModalBox([&] { Click(label, {5, 5}); });
    ASSERT_TRUE(seen);
    // The exception text has no full stop; the report adds one.
    EXPECT_EQ(seen->text, QStringLiteral("'x' is not a valid integer value."));
    EXPECT_EQ(seen->title, Application->Title());
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
}

TEST_F(StaticText, TakesItsSettingsAndClickHandlerByName) {
    TStaticText* label = Make(QString());
    label->SetProperty(QStringLiteral("Caption"), QStringLiteral("Zürich"));
    // Enumeration values are given by their names, as text.
    label->SetProperty(QStringLiteral("Alignment"), QStringLiteral("taCenter"));
    label->SetProperty(QStringLiteral("AutoSize"), false);
    label->SetProperty(QStringLiteral("Left"), 5);
    EXPECT_EQ(label->Caption(), QStringLiteral("Zürich"));
    EXPECT_EQ(label->Alignment(), taCenter);
    EXPECT_FALSE(label->AutoSize());
    EXPECT_EQ(label->Left(), 5);
    // An unknown name, and below it a number where text belongs: both have to throw.
    EXPECT_THROW(label->SetProperty(QStringLiteral("Alignment"), QStringLiteral("taMiddle")), Exception);
    EXPECT_THROW(label->SetProperty(QStringLiteral("Caption"), 3), Exception);

    int clicks = 0;
    label->BindEvent(QStringLiteral("OnClick"), TNotifyEvent([&](TObject*) { ++clicks; }));
    // AutoSize is off by now, so these bounds hold and the click at (5, 5) is sure to land on the
    // label.
    label->SetBounds(10, 10, 64, 24);
    Click(label, {5, 5});
    EXPECT_EQ(clicks, 1);
    // An event the label does not offer; the next line has the right event with a value that is no
    // handler.
    EXPECT_THROW(label->BindEvent(QStringLiteral("OnDblClick"), TNotifyEvent()), Exception);
    EXPECT_THROW(label->BindEvent(QStringLiteral("OnClick"), 42), Exception);
}

} // namespace
