// Hollimer, the set-up program.
#include "SetupApp.h"

CSetupApp theApp;

int main() { return AfxWinMain(); }
