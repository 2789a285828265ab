// SPDX-License-Identifier: GPL-2.0-or-later
// The real DLL backing up a database of its own test folder, with every
// status text and message box of a run recorded in the order they happened.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testhost/FileSystemFaults.h"
#include "tests/e2e/PluginTest.h"
#include "tests/oracle/BoxReason.h"

// File name -> content of every file in a folder.
using FolderContent = std::map<std::string, std::string>;

class BackupFixture : public PluginTest {
protected:
    void SetUp() override;

    void TearDown() override;

    // Starts the plug-in (which loads the settings stored so far) and records from here on.
    void Start(std::vector<std::string> arguments = {});
    // Starts it with `during` as the current directory while it initialises,
    // then makes `later` current, as the host's file dialogs do.
    void StartWithCurrentDirectory(const std::string& during, const std::string& later,
                                   std::vector<std::string> arguments = {});

    void Store(const std::string& key, const std::string& value) { host.Config().SetText(key, value); }
    void StoreDestination(int number, const std::string& destination);

    // The host's three roads into a run.
    void Save() { loader.Send(MsgDatabaseSaved, DatabaseArgument()); }
    void BackUpNow() { loader.Send(MsgBackupNow, DatabaseArgument()); }
    void Open();

    // "status: TEXT" and "box ICON BUTTONS -> ANSWER: TEXT", in order.
    const std::vector<std::string>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }

    // A folder (created with its parents) holding generations 0..count-1 of
    // `stem` with distinct contents; returns what it holds.
    FolderContent WriteGenerations(const std::string& folder, const std::string& stem, int count);

    LPARAM DatabaseArgument() const { return reinterpret_cast<LPARAM>(databasePath.c_str()); }

    // Keep count 3 and these destinations, in order; then three saves, each of
    // a database holding "save N".
    void SaveThreeTimesInto(const std::vector<std::string>& destinations);

    std::string databasePath;

private:
    std::vector<std::string> events_;
    std::string startingDirectory_;
};

// The plug-in started with a keep count and destinations Backups1, Backups2,
// ..., its file-system imports hooked by FileSystemFaults.
class BackupWithFaults : public BackupFixture {
protected:
    void StartWithFaults(int keepCount, int destinations);
    void TearDown() override;

    std::string Destination(int d) const { return InTestDir("Backups" + std::to_string(d + 1)); }
    std::string Copies(int d) const { return Destination(d) + "\\SavedDBs"; }

    std::unique_ptr<FileSystemFaults> faults;
};

// Keep count 3 and one destination whose folder for the copies holds generations 0 to 2.
class BackupOfThreeGenerations : public BackupFixture {
protected:
    void SetUp() override;

    std::string copies;
    FolderContent before;
};

std::string StatusEvent(const std::string& text);
std::string BoxEvent(UINT icon, UINT buttons, int answer, const std::string& text);
std::string ErrorBoxEvent(const std::string& text);
std::string WarningBoxEvent(const std::string& text);

// The run's texts with their one value filled in; a failure with its reason.
std::string CopyFailedText(const std::string& newCopy, DWORD error, const std::string& file = "");
std::string FolderHeldText(const std::string& folder, DWORD error, const std::string& file = "");
std::string BackedUpText(int destination);
// The status text for a destination that is a folder backed up before in the run.
std::string SameFolderText(int skipped, int backedUp);
std::string LockInTheWayText(const std::string& lock);
std::string CreateQuestionText(const std::string& directory);
// The events of a run with one destination whose missing folder the user let create.
std::vector<std::string> OneCopyIntoACreatedFolder(const std::string& createdFolder);

// The copies a folder holds after those three saves when each rotated it once:
// save 3, save 2, save 1.
FolderContent ThreeSavesRotatedOnce();
// The events of that many saves, each backed up into that many folders, none asked about.
std::vector<std::string> SavesIntoFolders(int saves, int folders);
// Saves into one folder listed as destinations 1 and 2 under two spellings.
std::vector<std::string> SavesIntoAFolderListedTwice(int saves);

FolderContent ReadFolder(const std::string& folder);
// Every directory from the drive down, as CreateDirectoryTree would.
void MakeDirectories(const std::string& path);

// Where a relative path came from, and the folder it must end up below.
struct RelativePathCase {
    const char* what;
    bool fromCommandLine;
    const char* expectedBase;  // below the test folder: "" is the host's program folder
};

inline void PrintTo(const RelativePathCase& c, std::ostream* out) {
    *out << c.what;
}
