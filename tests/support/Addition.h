#pragma once

// The outcome that a click of Add_City must have, computed apart from the form's handler, for every
// test that drives additions at random (the random session, the form fuzzer).

#include <QString>

#include <optional>

class TStringGrid;

struct ExpectedAddition {
    // The row that takes the city, or nothing when the addition is refused.
    std::optional<int> row;
    // The error report's text of a refusal, full stop included; empty when the row takes the city.
    QString refusal;
};

// What adding a city with rowText in Row_Num must do to grid: the text read by the integer rules,
// then a row that can hold a city (below the fixed rows, above RowCount).
ExpectedAddition ExpectAddition(const QString& rowText, const TStringGrid& grid);
