// SPDX-License-Identifier: GPL-2.0-or-later
// The plug-in loaded in the test host, with its options dialog driven from
// the test and its browse dialogs answered by the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "res/OptionsDialogRes.h"
#include "tests/e2e/BrowseDialogFakes.h"
#include "tests/e2e/OptionsDialogDriver.h"
#include "tests/e2e/PluginTest.h"

class OptionsDialogTest : public PluginTest {
protected:
    void TearDown() override;

    // Opens the dialog through the host's configuration request and runs
    // `script` in it; false when no dialog showed.  The browse dialogs'
    // stand-ins are in place by then, answering Cancel unless told otherwise.
    bool OpenOptions(OptionsDialogDriver::Script script);
    // The browse dialogs' stand-ins, installed in the loaded DLL on first use.
    BrowseDialogFakes& Browse();

    // Destinations under "Quillvane.Destination.1" and up.
    void StoreDestinations(const std::vector<std::string>& destinations);
    static std::string DestinationKey(int number);
    std::string Stored(const std::string& key) { return host.Config().Text(key); }
    ConfigFile::State StateOf(const std::string& key) { return host.Config().StateOf(key); }
    // The message boxes shown with this text.
    std::vector<BoxRecord> BoxesWithText(const std::string& text) const;

    OptionsDialogDriver driver;

private:
    std::unique_ptr<BrowseDialogFakes> browse_;
};

// The built-in texts the dialog shows in its boxes.
extern const char ParametersLockedText[];
extern const char MaximumReachedText[];
extern const char NoSelectionText[];
extern const char RelativePathQuestion[];
extern const char PluginCaption[];
