// The plug-in submenu's commands.
#pragma once

#include <windows.h>

void OnMenuCommand(DWORD commandId);
