#pragma once

#include "forms/Unit1.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// The program's main form as the program makes it (Application->CreateForm), shown and active; at
// the end freed as the program's shutdown frees it: whatever was made since (the city labels) newest
// first, then the form.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QWidget* Window() const { return form->Widget()->window(); }
    // For input that goes through the window system's delivery, as a person's does.
    QWindow* WindowHandle() const { return Window()->windowHandle(); }

    TForm1* form = nullptr;
    // How many components the application held before the form was made.
    int before = 0;
};
