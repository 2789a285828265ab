// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/BackupRun.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "settings/AbsolutePath.h"
#include "settings/DestinationList.h"
#include "text/ExpandVariables.h"
#include "backup/FileWorker.h"
#include "backup/FolderIdentity.h"
#include "host/FailureReason.h"
#include "host/HostObjects.h"
#include "host/LocalisedText.h"
#include "host/ModalBox.h"
#include "settings/SettingsRecord.h"
#include "text/AnsiText.h"
#include "text/FormatText.h"

namespace {

constexpr size_t BaseNameSize = 2048;
constexpr size_t MessageSize = 500;

// Exactly one backslash joins the destination and the prefix.
std::string BaseName(const std::string& destination, const char* prefix, const char* fileName) {
    char base[BaseNameSize];
    FormatText(base, EndsWithBackslash(destination) ? "%s%s%s-" : "%s\\%s%s-", destination.c_str(),
             prefix, fileName);
    return base;
}

// The text tables only hand out templates whose placeholders fit the values.
template <class... Values>
std::string FillTemplate(const char* text, Values... values) {
    char message[MessageSize];
    FormatText(message, text, values...);
    return message;
}

// ShellExecute's failures 2 and 5 are the Win32 errors of the same number; 0 is the lack of memory.
DWORD ProgramError(INT_PTR result) {
    return result == 0 ? ERROR_NOT_ENOUGH_MEMORY : static_cast<DWORD>(result);
}

const char* ProgramFailureText(INT_PTR result) {
    switch (result) {
        case 0: return LoadText(40020, "SM_NORES");
        case SE_ERR_FNF: return LoadText(40021, "SM_PRGNOTFND");
        case SE_ERR_ACCESSDENIED: return LoadText(40022, "SM_ACCDENIED");
        default: return nullptr;
    }
}

// Everything one run works with is its own: copies of the database path, the
// prefix and the settings taken when it starts, and its own place in the
// destination list.  A box runs a message loop in which the host may lock,
// save and start another run of this plug-in (or open the options dialog), so
// the run keeps no host string or object across a box, and nothing it writes
// (a temporary copy, a set-aside generation) is in flight while one is up.
class BackupRun {
public:
    BackupRun(bool showResult, const char* databasePath, const char* prefix, ProgressView& progress)
        : state_(GetSettings()),
          showResult_(showResult),
          databasePath_(databasePath),
          prefix_(prefix),
          progress_(progress) {}

    void Execute() {
        mainWindow_ = HostMainWindow();
        ShowStatusText(LoadText(40016, "SM_BCKSTART"));
        try {
            BackUpToTheList();
        } catch (...) {
            // A failure part-way ends the run with the error report, never in silence.
            errorFlag_ = true;
        }
        ReportOutcome();
    }

private:
    void BackUpToTheList() {
        // Without the utilities no directory can be checked, so none is offered
        // for creation; the copies still go where they can, and the run reports errors.
        if (!OpenPathUtilities()) errorFlag_ = true;
        if (!destinations_.SourceAvailable()) {
            errorFlag_ = true;
            return;
        }
        bool firstHeldText = BackUpToEveryDestination();
        if (destinationCounter_ == 0) ReportNoDestination(firstHeldText);
    }

    // True when the list's first entry, as stored, held any text.
    bool BackUpToEveryDestination() {
        std::string first = ReadDestination();
        for (std::string entry = ExpandVariables(first.c_str()); !entry.empty();
             entry = ExpandVariables(ReadDestination().c_str())) {
            std::string destination = AbsolutePath(entry, state_.destLocked != FALSE);
            GoTo(destination, destinationCounter_);
            ++destinationCounter_;
        }
        return !first.empty();
    }

    std::string ReadDestination() {
        PointDbdirAtTheDatabase();
        return destinations_.NextDestination();
    }

    // Before every expansion, so %DBDIR% is this run's database folder also
    // after a run for another database came and went in one of this run's boxes.
    void PointDbdirAtTheDatabase() const {
        SetEnvironmentValue("DBDIR", DirectoryPart(databasePath_.c_str()).c_str());
    }

    // One folder listed twice is backed up once; the repeat keeps its number
    // and is named.  A destination skipped while its folder was compared is
    // visited all the same, its folder as yet unread.
    void GoTo(const std::string& destination, int number) {
        FolderIdentity folder(destination);
        if (!visited_.empty()) {
            DestinationWork work = Work(DestinationStep::CompareFolder, destination, number);
            work.identity = folder;
            work.visited = visited_;
            DestinationOutcome compared = worker_.Do(work, progress_);
            if (compared.skipped) {
                std::string newCopy = NewCopy(destination);
                ReportFailure(compared, newCopy, DirectoryPart(newCopy.c_str()));
                visited_.push_back({folder, number});
                return;
            }
            visited_ = std::move(compared.visited);
            folder = compared.identity;
            if (compared.sameAs >= 0) {
                const char* text = LoadText(40041, "SM_BCKSAMEDEST");
                ShowStatusText(FillTemplate(text, number, compared.sameAs).c_str());
                return;
            }
        }
        BackUpTo(destination, number);
        visited_.push_back({folder, number});
    }

    DestinationWork Work(DestinationStep step, const std::string& destination, int number) const {
        return {step, FolderIdentity(destination), {}, {}, {}, state_.keepXBackups, databasePath_,
                number, destination, mainWindow_};
    }

    std::string BaseName(const std::string& destination) const {
        return ::BaseName(destination, prefix_.c_str(), FileNamePart(databasePath_.c_str()));
    }

    std::string NewCopy(const std::string& destination) const { return BaseName(destination) + "0"; }

    void BackUpTo(const std::string& destination, int number) {
        std::string newCopy = NewCopy(destination);
        std::string directory = DirectoryPart(newCopy.c_str());
        // Asked before the generation begins, and the generation is committed or
        // rolled back, and closed, before the failure box.
        DestinationOutcome outcome;
        if (IsMissingFolder(directory) && UserWantsFolder(directory)) {
            DestinationWork work = Work(DestinationStep::CreateFolder, destination, number);
            work.directory = directory;
            outcome = worker_.Do(work, progress_);
            if (!outcome.skipped && !outcome.folderMade) ReportFolderNotMade(outcome.failure.error);
        }
        if (!outcome.skipped) {
            DestinationWork work = Work(DestinationStep::MakeGeneration, destination, number);
            work.baseName = BaseName(destination);
            outcome = worker_.Do(work, progress_);
        }
        if (!outcome.backedUp) {
            ReportFailure(outcome, newCopy, directory);
            return;
        }
        ShowStatusText(FillTemplate(LoadText(40018, "SM_BCKDESTX"), number).c_str());
        if (state_.progLocked || state_.startExtPrg) StartExternalProgram(newCopy);
    }

    void ReportFailure(const DestinationOutcome& outcome, const std::string& newCopy, const std::string& directory) {
        Box(FailureText(outcome, newCopy, directory).c_str(), MB_ICONERROR);
        errorFlag_ = true;
    }

    // False without the path utilities, whose absence the run already counts as an error.
    static bool IsMissingFolder(const std::string& directory) {
        HostRef<IKpPathUtilities> pathUtilities = OpenPathUtilities();
        return pathUtilities && !pathUtilities->ValidatePath(directory.c_str(), PathDirectoryExists);
    }

    // Neither a No nor a failed creation stops the destination: the copy is tried in any case.
    bool UserWantsFolder(const std::string& directory) {
        std::string question = FillTemplate(LoadText(40036, "SM_CREDIR"), directory.c_str());
        return Box(question.c_str(), MB_ICONQUESTION | MB_YESNO) == IDYES;
    }

    // The status line gives the reason after the text, on the same line.
    static void ReportFolderNotMade(DWORD error) {
        std::string text = LoadText(40037, "SM_DIRFAIL");
        if (error != ERROR_SUCCESS) text += " " + SystemErrorText(error);
        ShowStatusText(text.c_str());
    }

    // A folder that another run held all the wait is said so, by its name.
    static std::string FailureText(const DestinationOutcome& outcome, const std::string& newCopy,
                                   const std::string& directory) {
        std::string named = outcome.failedFile.empty() ? newCopy : outcome.failedFile;
        if (outcome.heldByAnother) named = directory;
        const char* text = outcome.heldByAnother  ? LoadText(40051, "SM_BCKLOCKED")
                           : outcome.lockInTheWay ? LoadText(40042, "SM_BCKLOCKFAIL")
                                                  : LoadText(40017, "SM_BCKCPYFAIL");
        return WithReason(FillTemplate(text, named.c_str()), outcome.failure.error, outcome.failure.path, named);
    }

    void StartExternalProgram(const std::string& newCopy) {
        ShowStatusText(LoadText(40019, "SM_STEXTPRG"));
        PointDbdirAtTheDatabase();
        std::string path = AbsolutePath(ExpandVariables(state_.extPrgPath), state_.progLocked != FALSE);
        std::string program = "\"" + path + "\"";
        std::string parameters = "\"" + newCopy + "\"";
        HINSTANCE started = ShellExecuteA(mainWindow_, nullptr, program.c_str(), parameters.c_str(), nullptr,
                                          state_.showWindow ? SW_SHOW : SW_HIDE);
        INT_PTR result = reinterpret_cast<INT_PTR>(started);
        if (result > 32) return;
        errorFlag_ = true;
        if (const char* text = ProgramFailureText(result))
            Box(WithReason(text, ProgramError(result), path, std::string()).c_str(), MB_ICONERROR);
    }

    // A stored first destination that only expanded to nothing is kept as it
    // is.  A run that copied nowhere is no success: it ends with the error report.
    void ReportNoDestination(bool firstHeldText) {
        errorFlag_ = true;
        if (state_.destLocked) {
            Box(LoadText(40012, ""), MB_ICONWARNING);
            return;
        }
        if (!firstHeldText) {
            if (HostRef<IKpConfigStore> writer = OpenConfigForWriting())
                writer->SetString("Quillvane.Destination.1", "");
        }
        Box(LoadText(40011, "SM_BCKCANCEL"), MB_ICONWARNING);
    }

    void ReportOutcome() {
        const char* text = errorFlag_ ? LoadText(40013, "SM_BCKERR") : LoadText(40014, "SM_BCKSUC");
        ShowStatusText(text);
        if (showResult_) Box(text, MB_ICONWARNING);
    }

    int Box(const char* text, UINT type) { return ShowBox(mainWindow_, text, type); }

    // The settings as they were when the run started; an options dialog's OK
    // in one of the run's boxes takes effect from the next run on.
    const SettingsRecord state_;
    bool showResult_;
    const std::string databasePath_;
    const std::string prefix_;
    ProgressView& progress_;
    // Its own, so that a run started inside this one's loop never waits behind
    // this one's step; it is told to end before the run returns, on every path.
    FileWorker worker_;
    HWND mainWindow_ = nullptr;
    DestinationCursor destinations_;
    // The folders backed up to (or tried) so far in this run, in list order.
    std::vector<VisitedFolder> visited_;
    int destinationCounter_ = 0;
    bool errorFlag_ = false;
};

}  // namespace

void RunBackup(bool showResult, const char* databasePath, const char* prefix, ProgressView& progress) {
    if (!databasePath || !*databasePath || !prefix) return;
    BackupRun(showResult, databasePath, prefix, progress).Execute();
}
