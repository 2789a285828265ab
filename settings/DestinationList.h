// SPDX-License-Identifier: GPL-2.0-or-later
// The enumeration of backup destinations.
#pragma once

#include <string>
#include <vector>

#include "host/HostInterfaces.h"

// One walk through the list.  Each backup run and each opening of the options
// dialog has its own, so a run started from inside another run's box, or the
// dialog filling its list, leaves every other walk where it was.  Each read
// obtains the host objects it needs and gives them back before it returns:
// nothing of the host's is kept between reads, across the boxes of a run.
// The configured list is read whole at the walk's first read, with one
// configuration object: the host copies its whole settings file for each
// object, and the walk then goes through the list as it was when it began.
class DestinationCursor {
public:
    // The next destination, or the empty text at the end of the list.
    std::string NextDestination();
    // Whether the host gives what the list is read from: the configuration
    // object, or while the destinations are locked, its command line and path
    // utilities.  Without it the list reads as empty though it may not be.
    bool SourceAvailable();

private:
    void ReadConfiguredList();

    std::vector<std::string> configured_;
    bool configuredRead_ = false;
    bool configAvailable_ = false;
    size_t position_ = 0;
};

// The index-th occurrence of "quillvane." + option, expanded and validated.
std::string DestinationFromCommandLine(const char* option, DWORD index);
