// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/OptionsDialogFixture.h"

const char ParametersLockedText[] =
    "Some parameters can not be altered because of command line parameters.\n\nOnly preview is available.";
const char MaximumReachedText[] = "Maximum number of destinations has been reached.";
const char NoSelectionText[] = "Please make a selection in the listbox!";
const char RelativePathQuestion[] =
    "The path entered is relative to either the DB or KeePass.\nWould you actually like to use it as a relative path?";
const char PluginCaption[] = "Quillvane Plugin";

void OptionsDialogTest::TearDown() {
    // The stand-ins patch the DLL's import table: undo that before the unload.
    if (browse_) {
        // Not fatal, so a leak is reported and the teardown still completes.
        EXPECT_EQ(browse_->ItemsNotFreed(), 0) << "shell items the plug-in did not free";
    }
    browse_.reset();
    PluginTest::TearDown();
}

bool OptionsDialogTest::OpenOptions(OptionsDialogDriver::Script script) {
    // No real browse dialog may open: it would wait for a person.
    Browse();
    return driver.Run(loader, std::move(script));
}

BrowseDialogFakes& OptionsDialogTest::Browse() {
    // Created on first use and then kept, so answers set before OpenOptions and requests read
    // after it belong to the same object.
    if (!browse_) {
        browse_ = std::make_unique<BrowseDialogFakes>(loader.Module());
        EXPECT_TRUE(browse_->Installed());
    }
    return *browse_;
}

void OptionsDialogTest::StoreDestinations(const std::vector<std::string>& destinations) {
    // Keys count from 1, so the first element is stored as "Quillvane.Destination.1".
    for (size_t i = 0; i < destinations.size(); ++i)
        host.Config().SetText(DestinationKey(static_cast<int>(i) + 1), destinations[i]);
}

std::string OptionsDialogTest::DestinationKey(int number) {
    return "Quillvane.Destination." + std::to_string(number);
}

std::vector<BoxRecord> OptionsDialogTest::BoxesWithText(const std::string& text) const {
    std::vector<BoxRecord> found;
    // Only boxes whose whole text matches count, and they come back in the order shown.
    for (const BoxRecord& box : Boxes())
        if (box.text == text) found.push_back(box);
    return found;
}
