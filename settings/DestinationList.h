// The plug-in-wide enumeration of backup destinations.
#pragma once

#include <string>

#include "host/HostInterfaces.h"

// The next destination, or the empty text at the end of the list.
std::string NextDestination(IKpConfigStore* config, bool restart);
// The index-th occurrence of "quillvane." + option, expanded and validated.
std::string DestinationFromCommandLine(const char* option, DWORD index);
// Whether the host gives what the list is read from: the configuration
// object, or while the destinations are locked, its command line and path
// utilities.  Without it the list reads as empty though it may not be.
bool DestinationSourceAvailable(const IKpConfigStore* config);
