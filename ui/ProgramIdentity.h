#pragma once

// What names the program: given by the program itself (app/Identity.cpp), read by the application
// object, so that the component layer knows no program by name.
struct TProgramIdentity {
    // In the layer's own messages ("name: ...") and to the desktop when the title is empty.
    const char* name;
    // The desktop entry that describes the program, without ".desktop".
    const char* desktopFileName;
    // The window icon: a PNG compiled into the program as a Qt resource.
    const char* iconResource;
};

extern const TProgramIdentity ProgramIdentity;
