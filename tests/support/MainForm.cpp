#include "tests/support/MainForm.h"

#include "ui/Application.h"

#include <QTest>

void MainFormTest::SetUp() {
    before = Application->ComponentCount();
    Application->CreateForm(Form1);
    ASSERT_TRUE(Form1);
    form = Form1;
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
}

void MainFormTest::TearDown() {
    // Newest first, as the program's shutdown frees them; what the application owned before stays.
    while (Application->ComponentCount() > before)
        delete Application->Components(Application->ComponentCount() - 1);
    form = nullptr;
    Form1 = nullptr;
}
