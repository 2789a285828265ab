/*
 * Holds the one record, zeroed at first use, so nothing starts locked.
 */
#include "settings/SettingsRecord.h"

SettingsRecord& GetSettings() {
    static SettingsRecord settings{};
    return settings;
}
