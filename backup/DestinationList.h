// The plug-in-wide enumeration of backup destinations.
#pragma once

#include <string>

#include "plugin/HostInterfaces.h"

// The next destination, or the empty text at the end of the list.
std::string NextDestination(IKpConfigStore* config, bool restart);
// The index-th occurrence of "quillvane." + option, expanded and validated.
std::string DestinationFromCommandLine(const char* option, DWORD index);
