// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/BackupFixture.h"

#include "tests/e2e/BuiltInTexts.h"

namespace {

// The first placeholder of `text` filled.
std::string FilledOnce(std::string text, const std::string& value) {
    size_t placeholder = text.find('%');
    return text.replace(placeholder, 2, value);
}

std::string Filled(UINT number, const std::string& value) {
    return FilledOnce(BuiltIn(number), value);
}

}  // namespace

void BackupFixture::SetUp() {
    MakeDirectory(InTestDir("Data"));
    databasePath = InTestDir("Data\\Passwords.kdb");
    WriteFile(databasePath, "the database's bytes");
}

void BackupFixture::Start(std::vector<std::string> arguments) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin(std::move(arguments)));
    host.ClearStatusTexts();
    host.Config().ClearStringReads();
    // Hooked up after the plug-in has started, so start-up texts stay out of the events. Both
    // hooks append to one vector, which keeps texts and boxes in their true order.
    host.onStatusText = [this](const std::string& text) { events_.push_back(StatusEvent(text)); };
    boxes->onBox = [this](const BoxRecord& box) {
        events_.push_back(BoxEvent(box.Icon(), box.Buttons(), box.answer, box.text));
        EXPECT_EQ(box.owner, host.GetMainWindowHandle()) << "box not owned by the main window: " << box.text;
        EXPECT_EQ(box.caption, "Quillvane Plugin");
    };
}

void BackupFixture::TearDown() {
    // Windows will not remove a process's current directory, so the test's folders are left before
    // the base class tears down.
    if (!startingDirectory_.empty()) SetCurrentDirectoryA(startingDirectory_.c_str());
    PluginTest::TearDown();
}

void BackupFixture::StartWithCurrentDirectory(const std::string& during, const std::string& later,
                                              std::vector<std::string> arguments) {
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    // Kept before the first change, so TearDown can restore it even when an assertion below
    // returns early.
    startingDirectory_ = current;
    ASSERT_TRUE(SetCurrentDirectoryA(during.c_str())) << during;
    ASSERT_NO_FATAL_FAILURE(Start(std::move(arguments)));
    ASSERT_TRUE(SetCurrentDirectoryA(later.c_str())) << later;
}

void BackupFixture::StoreDestination(int number, const std::string& destination) {
    Store("Quillvane.Destination." + std::to_string(number), destination);
}

void BackupFixture::Open() {
    loader.OpenDatabase(databasePath);
}

FolderContent BackupFixture::WriteGenerations(const std::string& folder, const std::string& stem, int count) {
    MakeDirectories(folder);
    for (int n = 0; n < count; ++n)
        WriteFile(folder + "\\" + stem + std::to_string(n), "generation " + std::to_string(n) + " of " + stem);
    return ReadFolder(folder);
}

void BackupFixture::SaveThreeTimesInto(const std::vector<std::string>& destinations) {
    Store("Quillvane.KeepXBackups", "3");
    // Stored destinations are numbered from 1, while BackedUpText counts from 0.
    for (size_t n = 0; n < destinations.size(); ++n) StoreDestination(static_cast<int>(n + 1), destinations[n]);
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int save = 1; save <= 3; ++save) {
        WriteFile(databasePath, "save " + std::to_string(save));
        Save();
    }
}

void BackupWithFaults::StartWithFaults(int keepCount, int destinations) {
    Store("Quillvane.KeepXBackups", std::to_string(keepCount));
    for (int d = 0; d < destinations; ++d) StoreDestination(d + 1, Destination(d));
    ASSERT_NO_FATAL_FAILURE(Start());
    faults = std::make_unique<FileSystemFaults>(loader.Module());
}

// The hooks patch the DLL's import table: they go before the DLL does.
void BackupWithFaults::TearDown() {
    faults.reset();
    BackupFixture::TearDown();
}

void BackupOfThreeGenerations::SetUp() {
    BackupFixture::SetUp();
    Store("Quillvane.KeepXBackups", "3");
    StoreDestination(1, InTestDir("Backups"));
    copies = InTestDir("Backups\\SavedDBs");
    before = WriteGenerations(copies, "Backup_of_Passwords.kdb-", 3);
}

std::string StatusEvent(const std::string& text) {
    return "status: " + text;
}

std::string BoxEvent(UINT icon, UINT buttons, int answer, const std::string& text) {
    return std::string("box ") + IconName(icon) + " " + ButtonsName(buttons) + " -> " + AnswerName(answer) + ": " +
           text;
}

std::string ErrorBoxEvent(const std::string& text) {
    return BoxEvent(MB_ICONERROR, MB_OK, IDOK, text);
}

std::string WarningBoxEvent(const std::string& text) {
    return BoxEvent(MB_ICONWARNING, MB_OK, IDOK, text);
}

std::string CopyFailedText(const std::string& newCopy, DWORD error, const std::string& file) {
    return WithReason(Filled(40017, newCopy), error, file);
}

std::string FolderHeldText(const std::string& folder, DWORD error, const std::string& file) {
    return WithReason(Filled(40051, folder), error, file);
}

std::string BackedUpText(int destination) {
    return Filled(40018, std::to_string(destination));
}

std::string SameFolderText(int skipped, int backedUp) {
    return FilledOnce(Filled(40041, std::to_string(skipped)), std::to_string(backedUp));
}

std::string LockInTheWayText(const std::string& lock) {
    return Filled(40042, lock);
}

std::string CreateQuestionText(const std::string& directory) {
    return Filled(40036, directory);
}

std::vector<std::string> OneCopyIntoACreatedFolder(const std::string& createdFolder) {
    return {StatusEvent(BuiltIn(40016)),
            BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES, CreateQuestionText(createdFolder)),
            StatusEvent(BackedUpText(0)), StatusEvent(BuiltIn(40014))};
}

// Generation 0 is the newest. Were the folder rotated twice per save, generations 0 and 1 would
// both hold "save 3" and "save 1" would be gone, so comparing with this map exposes a repeated
// backup.
FolderContent ThreeSavesRotatedOnce() {
    const std::string stem = "Backup_of_Passwords.kdb-";
    return {{stem + "0", "save 3"}, {stem + "1", "save 2"}, {stem + "2", "save 1"}};
}

std::vector<std::string> SavesIntoFolders(int saves, int folders) {
    std::vector<std::string> events;
    for (int save = 0; save < saves; ++save) {
        events.push_back(StatusEvent(BuiltIn(40016)));
        for (int n = 0; n < folders; ++n) events.push_back(StatusEvent(BackedUpText(n)));
        events.push_back(StatusEvent(BuiltIn(40014)));
    }
    return events;
}

std::vector<std::string> SavesIntoAFolderListedTwice(int saves) {
    std::vector<std::string> events;
    for (int save = 0; save < saves; ++save) {
        for (const std::string& text : {BuiltIn(40016), BackedUpText(0), SameFolderText(1, 0), BuiltIn(40014)})
            events.push_back(StatusEvent(text));
    }
    return events;
}

FolderContent ReadFolder(const std::string& folder) {
    FolderContent content;
    for (const std::string& name : ListDirectory(folder)) {
        std::string path = folder + "\\" + name;
        content[name] = (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) ? "(folder)" : ReadFile(path);
    }
    return content;
}

void MakeDirectories(const std::string& path) {
    // CharNextA steps over whole characters, so a double-byte trail byte equal to a backslash is
    // not taken for a separator. Index 2 is the root's backslash: C:\a\b makes C:\a here and
    // C:\a\b below.
    for (const char* p = path.c_str(); *p; p = CharNextA(p))
        if (*p == '\\' && p - path.c_str() > 2) MakeDirectory(std::string(path.c_str(), p));
    MakeDirectory(path);
}
