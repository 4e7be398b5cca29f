#pragma once

// Real input of the kit (Input.h) with gtest's check of what it did, for the widget tests.

#include <QString>

class TEdit;

// Types text over the edit box's text as Type does, and expects the box to hold it then.
void TypeInto(TEdit* edit, const QString& text);
