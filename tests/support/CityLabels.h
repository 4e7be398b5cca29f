#pragma once

#include <QString>

class TForm1;

// What must hold of the city labels whenever the form has painted, whatever happened before:
// - every city label (a TStaticText owned by the application or lying on the form) is recorded in
//   exactly one cell (1, N), N from 1 to RowCount - 1, and no cell of column 1 records anything else;
// - its caption is the text that cell (2, N) shows;
// - while cell (1, N) is in view the label is shown exactly over it, at the grid's Left and Top plus
//   its client edge plus CellRect (CellRectOnParent), and is what a click on its middle hits;
//   otherwise it is hidden.
// Gives a description of the first thing found wrong, or an empty text when all of it holds.
QString CityLabelViolation(const TForm1& form);
