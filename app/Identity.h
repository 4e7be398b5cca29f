#pragma once

// The program's identity, which the entry sequence hands to the application object.

#include "ui/ProgramIdentity.h"

extern const TProgramIdentity ProgramIdentity;
