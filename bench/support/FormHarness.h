#pragma once

#include "forms/Unit1.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QScrollBar;
class QWidget;
class TStaticText;

// The process's resident memory (VmRSS), in KiB.
long ResidentKiB();

// Notes the paints a widget receives from the moment it is made: whether one came, and where the
// widget lay in its parent then.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget);
    ~PaintWatch() override;
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    bool Painted() const { return painted_; }
    // The widget's geometry at its last paint.
    const QRect& PaintedAt() const { return paintedAt_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    bool painted_ = false;
    QRect paintedAt_;
};

// The real Form1, made once per process as the program makes it and shown on the offscreen platform,
// with what the benchmarks do to it as a person would.
class FormHarness : public QObject {
public:
    static FormHarness& Get();

    TForm1& Form() const { return *Form1; }
    // The top-level window.
    QWidget* Window() const;
    QWidget* GridViewport() const;
    QScrollBar* GridScrollBar() const;

    // The row and the city's name in the edit boxes; typing them is not what is measured.
    void Type(int row, const QString& city);
    void Type(const QString& rowText, const QString& city);
    // A real mouse click on Add_City.
    void ClickAddCity();

    // The city label recorded for the row, or null.
    TStaticText* LabelOf(int row) const;
    // Where PlaceCityLabel lays the row's label, in the form's client coordinates, as the grid
    // stands now; empty when the row is out of view.
    QRect CellOnForm(int row) const;

    // Runs the event loop until done() holds; false when it never does.
    bool RunUntil(const std::function<bool()>& done);
    // Runs the event loop until one of its passes paints nothing: what was left to draw is drawn.
    // Returns the paint passes it ran.
    int Settle();

    // A city in each of rows 1 to 4, the grid scrolled to its start and every paint done.
    void FillRows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormHarness();
    // Paint passes of the window, each one update request.
    int passes_ = 0;
};
