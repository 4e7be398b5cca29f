// The program's entry: the entry sequence and nothing else.
#include "app/Identity.h"
#include "forms/Unit1.h"
#include "ui/Application.h"

int main(int argc, char* argv[]) {
    Application->Initialize(argc, argv, ProgramIdentity);
    Application->CreateForm(Form1);
    return Application->Run();
}
