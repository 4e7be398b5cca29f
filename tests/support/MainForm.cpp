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
    Application->FreeComponents(before);
    form = nullptr;
    Form1 = nullptr;
}
