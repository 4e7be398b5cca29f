#pragma once

#include "forms/Unit1.h"
#include "tests/support/Counters.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QScrollBar;
class QWidget;
class TStaticText;

// The process's resident memory (VmRSS), in KiB.
long ResidentKiB();

// The real Form1, made once per process as the program makes it and shown on the offscreen platform,
// with what the benchmarks do to it as a person would.
class FormHarness {
public:
    static FormHarness& Get();

    TForm1& Form() const { return *Form1; }
    // The top-level window.
    QWidget* Window() const;
    QWidget* GridViewport() const;
    QScrollBar* GridScrollBar() const;

    // Types the row and the city's name into the edit boxes; typing them is not what is measured.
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
    // Runs the event loop until one of its rounds paints nothing: what was left to draw is drawn.
    // Returns the paint passes it ran.
    int FinishPainting();

    // A city in each of rows 1 to 4, the grid scrolled to its start and every paint done.
    void FillRows();

private:
    FormHarness();
    // Paint passes of the window, made once the window is.
    std::unique_ptr<PaintPasses> passes_;
};
