/*
 * Checks the form's city labels against the grid that records them and describes the first
 * mismatch found, or returns an empty string when all agree. It gathers the labels the application
 * owns, walks column 1 of the grid to match each recorded label with its row's text, visibility
 * and place, then looks for labels that no row recorded. It changes nothing, so it can run between
 * any two steps of a test.
 */
#include "tests/support/CityLabels.h"

#include "forms/Unit1.h"
#include "ui/Application.h"
#include "ui/StaticText.h"

#include <QWidget>

#include <set>

namespace {

QString Describe(const TStaticText* label) {
    const QString& caption = label->Caption();
    return QStringLiteral("the label \"%1\"%2")
        .arg(caption.left(40),
             caption.size() > 40 ? QStringLiteral("... (%1 characters)").arg(caption.size()) : QString());
}

QString Describe(const QRect& r) {
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QString CityLabelViolation(const TForm1& form) {
    const TStringGrid& grid = *form.StringGrid1;

    // Every label there is: those the application owns and those lying on the form.
    std::set<const TStaticText*> labels;
    for (int i = 0; i < Application->ComponentCount(); ++i)
        if (const auto* label = dynamic_cast<const TStaticText*>(Application->Components(i)))
            labels.insert(label);
    // Adds nothing to the set: a label on the form that the application does not own ends the
    // check here.
    for (int i = 0; i < form.ControlCount(); ++i)
        if (const auto* label = dynamic_cast<const TStaticText*>(form.Controls(i)))
            if (!labels.count(label))
                return Describe(label) +
                       QStringLiteral(" lies on the form but the application does not own it");

    std::set<const TStaticText*> recorded;
    // Runs one row past the last, so that a label recorded at RowCount is reported too: with 5
    // rows it reads 0 to 5.
    for (int row = 0; row <= grid.RowCount(); ++row) {
        TObject* object = grid.Objects(1, row);
        if (!object)
            continue;
        const auto* label = dynamic_cast<const TStaticText*>(object);
        if (!label)
            return QStringLiteral("cell (1, %1) records a %2, not a city label")
                .arg(row)
                .arg(QLatin1String(object->ClassName()));
        if (!labels.count(label))
            return QStringLiteral("cell (1, %1) records a label that no longer exists").arg(row);
        if (row < 1 || row >= grid.RowCount())
            return Describe(label) + QStringLiteral(" is recorded in row %1, which cannot show it").arg(row);
        // The set also serves the last loop, which needs it filled from every row.
        if (!recorded.insert(label).second)
            return Describe(label) +
                   QStringLiteral(" is recorded in more than one row, again in row %1").arg(row);

        if (label->Caption() != grid.Cells(2, row))
            return Describe(label) +
                   QStringLiteral(" of row %1 differs from its cell (2, %1), which shows \"%2\"")
                       .arg(row)
                       .arg(grid.Cells(2, row).left(40));

        const QWidget* widget = label->Widget();
        if (!widget)
            return Describe(label) + QStringLiteral(" has lost its widget");
        const TRect cell = grid.CellRect(1, row);
        // Both must hold: QWidget::isVisible is also false while a parent is hidden, so the form
        // has to be showing.
        const bool shown = label->Visible() && widget->isVisible();
        // An empty rectangle means a cell out of view; its label need only be hidden, wherever it
        // lies.
        if (cell.IsEmpty()) {
            if (shown)
                return Describe(label) +
                       QStringLiteral(" of row %1 is shown at %2 while its cell is out of view")
                           .arg(row)
                           .arg(Describe(label->BoundsRect()));
            continue;
        }
        // Moves the cell from the grid's coordinates to those of the label: a grid at Left 10 with
        // a cell at 65 puts the label at 77.
        const QRect over(grid.Left() + 2 + cell.Left, grid.Top() + 2 + cell.Top, cell.Width(), cell.Height());
        if (!shown)
            return Describe(label) + QStringLiteral(" of row %1 is hidden while its cell %2 is in view")
                                         .arg(row)
                                         .arg(Describe(over));
        if (label->BoundsRect() != over || widget->geometry() != over)
            return Describe(label) +
                   QStringLiteral(" of row %1 lies at %2 (widget %3), not over its cell %4")
                       .arg(row)
                       .arg(Describe(label->BoundsRect()), Describe(widget->geometry()), Describe(over));
        // childAt gives the deepest child at the point, so a child of the label's own widget
        // counts as the label. Only the middle is tested.
        const QWidget* hit = form.ClientWidget()->childAt(over.center());
        if (hit != widget && !widget->isAncestorOf(hit))
            return Describe(label) +
                   QStringLiteral(" of row %1 is covered at its middle by %2")
                       .arg(row)
                       .arg(hit ? QLatin1String(hit->metaObject()->className()) : QLatin1String("nothing"));
    }

    for (const TStaticText* label : labels)
        if (!recorded.count(label))
            return Describe(label) +
                   QStringLiteral(" at %1 is recorded in no row").arg(Describe(label->BoundsRect()));
    return {};
}
