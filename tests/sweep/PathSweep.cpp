// SPDX-License-Identifier: GPL-2.0-or-later
// Paths of every shape: the host's executable, its language name, the
// database and the destinations, each near the 259-character fields, without
// a backslash, as UNC paths, with trailing backslashes, and with double-byte
// names whose second byte is a backslash or '_' (under code page 932 in the
// cp932 run; elsewhere the same bytes are two characters).  Each case checks
// KEEPASSDIR, the language file chosen, DBDIR after a run and after the
// options request, and the names of the copies the run reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "plugin/QuillvaneImpl.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/sweep/SweepCase.h"

namespace {

// Katakana SO and DA (second bytes 0x5C and 0x5F), and FU TO.
const std::string So = "\x83\x5C";
const std::string Da = "\x83\x5F";
const std::string FuTo = "\x83\x74\x83\x67";
constexpr size_t FieldLimit = 259;

size_t NextCharacter(const std::string& text, size_t at) {
    return at + (IsDBCSLeadByte(static_cast<BYTE>(text[at])) && at + 1 < text.size() ? 2 : 1);
}

size_t LastOf(const std::string& text, char wanted) {
    size_t found = std::string::npos;
    for (size_t at = 0; at < text.size(); at = NextCharacter(text, at))
        if (text[at] == wanted) found = at;
    return found;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = LastOf(path, '\\');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = LastOf(path, '\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWithBackslash(const std::string& path) {
    return !path.empty() && LastOf(path, '\\') == path.size() - 1;
}

// The host's folder as the plug-in keeps it: the executable's path cut to
// its field, then cut at its last backslash, or nothing without one.
std::string HostFolderOf(const std::string& executable) {
    std::string cut = executable.substr(0, FieldLimit);
    size_t slash = LastOf(cut, '\\');
    return slash == std::string::npos ? "" : cut.substr(0, slash);
}

// The language name cut at the further right of its last '_' and last '-'.
std::string ShortenedName(const std::string& name) {
    size_t underscore = LastOf(name, '_');
    size_t dash = LastOf(name, '-');
    if (underscore == std::string::npos && dash == std::string::npos) return "";
    if (underscore == std::string::npos) return name.substr(0, dash);
    if (dash == std::string::npos) return name.substr(0, underscore);
    return name.substr(0, std::max(underscore, dash));
}

std::string LanguageFileIn(const std::string& folder, const std::string& name) {
    return (folder + "\\" + name + "_Quillvane.plng").substr(0, FieldLimit);
}

std::string Padded(const std::string& start, size_t length, const std::string& end) {
    if (start.size() + end.size() >= length) return start + end;
    return start + std::string(length - start.size() - end.size(), 'q') + end;
}

std::string ExecutableFor(SweepRandom& random, const SweepCase& sweepCase) {
    const std::vector<std::string> executables = {
        sweepCase.In("KeePass.exe"),
        Padded(sweepCase.In(""), random.Between(255, 265), "\\KeePass.exe"),
        sweepCase.In(std::string(300, 'k')) + "\\KeePass.exe",
        "KeePass.exe",
        "\\\\nosuchserver\\share\\KeePass.exe",
        sweepCase.In(""),
        "",
        "C:",
        "C:\\KeePass.exe",
        sweepCase.In(So + FuTo) + "\\" + So + ".exe",
        sweepCase.In(FuTo + Da) + "\\KeePass.exe",
    };
    return random.Pick(executables);
}

std::string LanguageNameFor(SweepRandom& random) {
    const std::vector<std::string> names = {
        "", "German", "Deutsch_Schweiz", "pt-BR", "zh_TW-x", std::string(60, 'L'), "Jp_" + Da, Da, Da + "_" + Da,
        "Jp-" + Da + Da, random.Text(random.Between(1, 60), "ab_-" + So + Da),
    };
    return random.Pick(names);
}

std::string DatabaseFor(SweepRandom& random, const SweepCase& sweepCase) {
    const std::vector<std::string> databases = {
        sweepCase.In("Data\\Passwords.kdb"),
        Padded(sweepCase.In("Data\\"), random.Between(256, 264), ".kdb"),
        "Passwords.kdb",
        "\\\\nosuchserver\\share\\Passwords.kdb",
        sweepCase.In("Data\\"),
        sweepCase.In("Data\\" + So + "\\" + So + Da + ".kdb"),
        sweepCase.In("Data\\" + FuTo + So + ".kdb"),
        sweepCase.In(std::string(300, 'd')) + "\\x.kdb",
        std::string(10000, 'd'),
    };
    return random.Pick(databases);
}

std::string DestinationFor(SweepRandom& random, const SweepCase& sweepCase) {
    const std::vector<std::string> destinations = {
        sweepCase.In("One"),
        sweepCase.In("One\\"),
        sweepCase.In("One\\\\"),
        "One",
        Padded(sweepCase.In(""), random.Between(256, 264), ""),
        "\\\\nosuchserver\\share\\x",
        sweepCase.In(So + FuTo),
        sweepCase.In(FuTo + So) + "\\",
        "%DBDIR%\\" + So,
    };
    return random.Pick(destinations);
}

// Made where it can be, so that copies can succeed.
void MakeFolderFor(const SweepCase& sweepCase, const std::string& folder) {
    if (folder.size() < 200 && folder.compare(0, sweepCase.Dir().size(), sweepCase.Dir()) == 0) MakeDirectories(folder);
}

struct PathCase {
    std::string executable;
    std::string language;
    std::string database;
    std::vector<std::string> destinations;
    std::string prefixArgument;  // empty: the default prefix
    std::string prefix;
};

PathCase PathCaseFor(SweepRandom& random, const SweepCase& sweepCase) {
    PathCase pathCase{ExecutableFor(random, sweepCase), LanguageNameFor(random), DatabaseFor(random, sweepCase), {}, "",
                      "SavedDBs\\Backup_of_"};
    int destinations = random.Between(1, 3);
    for (int n = 0; n < destinations; ++n) pathCase.destinations.push_back(DestinationFor(random, sweepCase));
    const std::vector<std::string> prefixes = {"SavedDBs\\Backup_of_", "", So + "\\" + Da + "_", "sub\\"};
    pathCase.prefix = random.Pick(prefixes);
    if (pathCase.prefix != "SavedDBs\\Backup_of_") pathCase.prefixArgument = "-quillvane.prfxs:" + pathCase.prefix;
    return pathCase;
}

std::string Describe(const PathCase& pathCase) {
    std::string text = "executable " + ::testing::PrintToString(pathCase.executable.substr(0, 80)) + ", language " +
                       ::testing::PrintToString(pathCase.language) + ", database " +
                       ::testing::PrintToString(pathCase.database.substr(0, 80)) + ", prefix " +
                       ::testing::PrintToString(pathCase.prefix) + ", destinations";
    for (const std::string& destination : pathCase.destinations) text += " " + ::testing::PrintToString(destination);
    return text;
}

// The one language file written, under the full or the shortened name, and
// the menu title it must give.
std::string WriteLanguageFile(SweepRandom& random, const SweepCase& sweepCase, const PathCase& pathCase) {
    std::string folder = HostFolderOf(pathCase.executable);
    std::string name = pathCase.language.substr(0, 49);
    std::string file = LanguageFileIn(folder, random.OneIn(2) ? name : ShortenedName(name));
    if (folder.empty() || file.size() >= 200 || folder.compare(0, sweepCase.Dir().size(), sweepCase.Dir()) != 0)
        return BuiltIn(40029);
    MakeDirectories(folder);
    WriteFile(file, "[Quillvane]\r\nS_PLGNAME=from its file\r\n");
    // A name with backslashes points into folders that are not there.
    if (!FileExists(file)) return BuiltIn(40029);
    std::string chosen = LanguageFileIn(folder, name);
    if (!FileExists(chosen) && !name.empty()) chosen = LanguageFileIn(folder, ShortenedName(name));
    return chosen == file ? "from its file" : BuiltIn(40029);
}

void ExpectVariable(SweepCase& sweepCase, const char* name, const std::string& value, const char* when) {
    std::optional<std::string> shown = EnvironmentValue(name);
    bool right = value.empty() ? !shown.has_value() : shown == value;
    if (!right)
        sweepCase.Fail(std::string(name) + " " + when + " is " +
                       (shown ? ::testing::PrintToString(shown->substr(0, 300)) : "not set") + ", expected " +
                       ::testing::PrintToString(value.substr(0, 300)));
}

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && path[0] == '\\') || (path.size() >= 2 && isalpha(static_cast<BYTE>(path[0])) && path[1] == ':');
}

// Expanded, and a stored relative destination below the host's folder (when there is one).
std::string ResolvedDestination(const PathCase& pathCase, const std::string& destination) {
    const std::string reference = "%DBDIR%";
    std::string expanded = destination.compare(0, reference.size(), reference) != 0
                               ? destination
                               : DirectoryOf(pathCase.database) + destination.substr(reference.size());
    std::string hostFolder = HostFolderOf(pathCase.executable);
    if (IsAbsolute(expanded) || hostFolder.empty()) return expanded;
    return hostFolder + (EndsWithBackslash(hostFolder) ? "" : "\\") + expanded;
}

// The sweep's destinations differ in letter case nowhere, so trailing backslashes are all that can tell one
// spelling of a folder from another.
std::string WithoutTrailingBackslashes(std::string folder) {
    while (EndsWithBackslash(folder)) folder.pop_back();
    return folder;
}

// Each destination the run reports as backed up holds its copy under the
// name made of the destination, one backslash, the prefix and the file name.
// A folder listed again is passed over and takes no number.
void ExpectReportedCopies(SweepCase& sweepCase, const PathCase& pathCase, const KnownTexts& texts) {
    std::vector<std::string> folders;
    for (const std::string& listed : pathCase.destinations) {
        std::string destination = ResolvedDestination(pathCase, listed);
        std::string folder = WithoutTrailingBackslashes(destination);
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        std::string number = std::to_string(folders.size());
        folders.push_back(folder);
        if (std::find(sweepCase.Events().begin(), sweepCase.Events().end(),
                      ShownStatus(texts.Filled(40018, number))) == sweepCase.Events().end())
            continue;
        std::string copy = destination + (EndsWithBackslash(destination) ? "" : "\\") + pathCase.prefix +
                           FileNameOf(pathCase.database) + "-0";
        if (copy.size() < MAX_PATH && !FileExists(copy))
            sweepCase.Fail("destination #" + number + " reported, but " + ::testing::PrintToString(copy) +
                           " is missing");
    }
}

}  // namespace

TEST(BadInputSweep, PathsOfEveryShapeAreCutAndJoinedAsTheirFieldsAllow) {
    const KnownTexts texts;
    RunSurface("paths", [&](SweepCase& sweepCase, SweepRandom& random, int) {
        PathCase pathCase = PathCaseFor(random, sweepCase);
        sweepCase.description = Describe(pathCase);
        sweepCase.host.SetExecutablePath(pathCase.executable);
        sweepCase.host.SetLanguageName(pathCase.language);
        sweepCase.host.SetDatabasePath(pathCase.database);
        std::string menuTitle = WriteLanguageFile(random, sweepCase, pathCase);
        MakeFolderFor(sweepCase, DirectoryOf(pathCase.database));
        if (pathCase.database.size() < 200) WriteFile(pathCase.database, "the database");
        std::vector<std::pair<std::string, std::string>> settings;
        for (size_t n = 0; n < pathCase.destinations.size(); ++n) {
            const std::string& destination = pathCase.destinations[n];
            settings.emplace_back("Quillvane.Destination." + std::to_string(n + 1), destination);
            std::string expanded = ResolvedDestination(pathCase, destination);
            MakeFolderFor(sweepCase, DirectoryOf(expanded + "\\" + pathCase.prefix + "x"));
        }
        sweepCase.WriteSettings(settings);
        sweepCase.questionAnswers = {IDYES, IDYES, IDYES};
        std::vector<std::string> arguments;
        if (!pathCase.prefixArgument.empty()) arguments.push_back(pathCase.prefixArgument);

        if (!sweepCase.Start(arguments)) return;
        ExpectVariable(sweepCase, "KEEPASSDIR", HostFolderOf(pathCase.executable), "after initialisation");
        if (sweepCase.Menu()[0].text != menuTitle)
            sweepCase.Fail("menu title " + ::testing::PrintToString(sweepCase.Menu()[0].text) + ", expected " +
                           ::testing::PrintToString(menuTitle));
        sweepCase.Send(MsgDatabaseOpened);
        sweepCase.ExpectKnownEvents(KnownEvents(texts, arguments));
        sweepCase.ClearEvents();
        sweepCase.Send(MsgDatabaseSaved, reinterpret_cast<LPARAM>(pathCase.database.c_str()));
        ExpectVariable(sweepCase, "DBDIR", DirectoryOf(pathCase.database), "after a run");
        ExpectReportedCopies(sweepCase, pathCase, texts);
        sweepCase.ChooseMenuEntry(EntryBackupNow);
        if (random.OneIn(4)) {
            sweepCase.Send(MsgShowConfiguration);
            ExpectVariable(sweepCase, "DBDIR", DirectoryOf(pathCase.database).substr(0, FieldLimit),
                           "after the options request");
        }
        sweepCase.Send(MsgShowAbout);
        sweepCase.ExpectKnownEvents(KnownEvents(texts, arguments));
    });
}
