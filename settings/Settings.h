// Loading the settings from the command line and the host's configuration.
#pragma once

void LoadSettings();
