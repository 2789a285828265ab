// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/SettingsRecord.h"

SettingsRecord& GetSettings() {
    static SettingsRecord settings{};
    return settings;
}
