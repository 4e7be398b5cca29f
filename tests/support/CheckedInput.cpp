/*
 * Checks typed text with EXPECT_EQ, so a mismatch lets the test continue.
 */
#include "tests/support/CheckedInput.h"

#include "tests/support/Input.h"
#include "ui/Edit.h"

#include <gtest/gtest.h>

void TypeInto(TEdit* edit, const QString& text) {
    Type(edit, text);
    EXPECT_EQ(edit->Text(), text);
}
