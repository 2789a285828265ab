#include "backup/BackupRun.h"
void RunBackup(bool, const char*, const char*) {}
