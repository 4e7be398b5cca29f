#pragma once

// What names the program. The program hands it to its application object (TApplication::Initialize),
// so that the component layer knows no program by name and links nothing of one.
struct TProgramIdentity {
    // In the layer's own messages ("name: ...") and to the desktop when the title is empty. Without
    // one the layer names the program by its title.
    const char* name = nullptr;
    // The desktop entry that describes the program, without ".desktop"; none without one.
    const char* desktopFileName = nullptr;
    // The window icon: a PNG compiled into the program as a Qt resource; none without one.
    const char* iconResource = nullptr;
};
