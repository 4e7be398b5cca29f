// The expected outcome of an addition.
#include "tests/support/Addition.h"

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Messages.h"
#include "core/StrToInt.h"
#include "ui/StringGrid.h"

// A text StrToInt refuses gets the invalid-integer report; a number outside the grid's rows gets
// the list-index one. With FixedRows 1 and RowCount 5, 1 to 4 pass, 0 and 5 are refused.
ExpectedAddition ExpectAddition(const QString& rowText, const TStringGrid& grid) {
    int number = 0;
    try {
        number = StrToInt(rowText);
    } catch (const EConvertError&) {
        return {std::nullopt, ReportText(Format(SInvalidInteger, {rowText}))};
    }
    if (number < grid.FixedRows() || number >= grid.RowCount())
        return {std::nullopt, ReportText(Format(SListIndexError, {QString::number(number)}))};
    return {number, QString()};
}
