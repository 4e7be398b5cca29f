// The program's identity: its name, its desktop entry (packaging/citygrid.desktop, installed as
// org.example.citygrid.desktop) and its icon, compiled in from icons/citygrid.png.
#include "app/Identity.h"

const TProgramIdentity ProgramIdentity = {"citygrid", "org.example.citygrid", ":/icons/citygrid.png"};
