#include "plugin/MenuCommands.h"
void OnMenuCommand(DWORD) {}
