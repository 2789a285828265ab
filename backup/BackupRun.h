// One backup of the database into every destination.
#pragma once

void RunBackup(bool showResult, const char* databasePath, const char* prefix);
