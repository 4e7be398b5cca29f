// The one place the component layer hands its own accessible interfaces to Qt.
#pragma once

// Makes the controls that draw themselves, the string grid and the static text, known to assistive
// technology; Qt's own widgets (edit boxes, buttons, message boxes) speak for themselves. Called once
// the Qt application exists, before any control is made; calling it again does nothing.
void InstallControlAccessibility();
