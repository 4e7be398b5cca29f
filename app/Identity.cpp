// The program's identity, which the component layer reads: its name, its desktop entry
// (packaging/citygrid.desktop, installed as org.example.citygrid.desktop) and its icon, compiled in
// from icons/citygrid.png.
#include "ui/ProgramIdentity.h"

const TProgramIdentity ProgramIdentity = {"citygrid", "org.example.citygrid", ":/icons/citygrid.png"};
