// SPDX-License-Identifier: GPL-2.0-or-later
// The host acting while a run's create-folder question is up, as KeePass's
// timers and automation do inside the box's message loop: the idle lock
// (with "save on lock", a save first; an unlock after it), a back up now,
// the options dialog opened from the plug-ins list.  Every run, the one started from inside the
// box and the one that asked, backs up every destination with the database's
// bytes, and no copy comes from the path the host has since taken back.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/QuillvaneImpl.h"
#include "res/OptionsDialogRes.h"
#include "testhost/DialogAnswerer.h"
#include "testhost/PluginListWindow.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

const std::string DatabaseBytes = "the database's bytes";
const std::string OtherBytes = "another database's bytes";

class BackupInsideABox;

struct HostActionCase {
    const char* what;
    std::function<void(BackupInsideABox&)> act;
    // Whether a whole run of its own happens inside the box, between the
    // question and the rest of the run that asked it, and ends with a box.
    bool nestedRun;
    bool nestedRunShowsResult;
    int copiesInEachFolder;
    // Boxes and dialogs of the plug-in's that the host was told of, besides
    // the wait for each destination's file work.
    int dialogsAnnounced;
};

void PrintTo(const HostActionCase& c, std::ostream* out) {
    *out << c.what;
}

class BackupInsideABox : public BackupFixture, public ::testing::WithParamInterface<HostActionCase> {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        WriteFile(InTestDir("Data\\Other.kdb"), OtherBytes);
        // The first destination's folder is missing and offered; the other two exist.
        for (int n = 1; n <= 3; ++n) StoreDestination(n, Destination(n));
        MakeDirectories(Destination(2) + "\\SavedDBs");
        MakeDirectories(Destination(3) + "\\SavedDBs");
        Store("Quillvane.KeepXBackups", "5");
        strcpy(hostPath_, databasePath.c_str());
    }

public:
    std::string Destination(int n) const { return InTestDir("Destination" + std::to_string(n)); }
    std::string CopyFolder(int n) const { return Destination(n) + "\\SavedDBs"; }

    // The host's own path buffer, as it hands it out with 49.
    LPARAM HostPathArgument() { return reinterpret_cast<LPARAM>(hostPath_); }
    void SaveWithTheHostsBuffer() { loader.Send(MsgDatabaseSaved, HostPathArgument()); }
    void BackUpNowFromTheMenu() { loader.ChooseMenuEntry(EntryBackupNow); }

    // The workspace locks: 52, and the host empties its strings and puts the
    // memory to other use, here another database's path.
    void Lock() {
        loader.Send(MsgDatabaseClosed, 0);
        host.SetDatabasePath("");
        memset(hostPath_, 0, sizeof hostPath_);
        strcpy(hostPath_, InTestDir("Data\\Other.kdb").c_str());
    }

    // The plug-ins list opened and its Options pressed; the options dialog
    // takes OK, reading and writing the list while the run waits.
    void OptionsFromThePluginList() {
        DialogAnswerer answerer(std::vector<int>{PluginListOptions, IDCANCEL});
        answerer.onDialog = [&](const std::string&) {
            HWND dialog = answerer.Dialogs().back();
            if (GetDlgItem(dialog, IDC_OK)) {
                optionsDialogsShown_.push_back(host.DisplayedDialogs());
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OK, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_OK)));
            }
        };
        ShowPluginList(host.GetMainWindowHandle(), loader);
    }

    std::vector<std::string> RunOfThree(bool showResult) const {
        std::vector<std::string> events{StatusEvent(BuiltIn(40016)), Question()};
        Rest(events, showResult);
        return events;
    }

    std::string Question() const {
        return BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES, CreateQuestionText(CopyFolder(1)));
    }

    static void Rest(std::vector<std::string>& events, bool showResult) {
        for (int n = 0; n < 3; ++n) events.push_back(StatusEvent(BackedUpText(n)));
        events.push_back(StatusEvent(BuiltIn(40014)));
        if (showResult) events.push_back(WarningBoxEvent(BuiltIn(40014)));
    }

    // Records each box as the fixture does, and acts inside the first one.
    void ActInsideTheFirstBox(std::function<void()> act) {
        act_ = std::move(act);
        record_ = boxes->onBox;
        boxes->onBox = [this](const BoxRecord& box) {
            record_(box);
            shownAtBox_.push_back(host.DisplayedDialogs());
            if (!act_) return;
            auto act = std::move(act_);
            act_ = nullptr;
            act();
        };
    }

    std::vector<int> optionsDialogsShown_;
    // The host's count of dialogs shown as each box came up.
    std::vector<int> shownAtBox_;

private:
    std::function<void()> act_;
    std::function<void(const BoxRecord&)> record_;
    char hostPath_[MAX_PATH] = "";
};

TEST_P(BackupInsideABox, EveryRunBacksUpEveryDestinationWithTheDatabasesBytes) {
    const HostActionCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    host.SetDatabasePath(databasePath);
    ActInsideTheFirstBox([this, act = c.act] { act(*this); });
    SaveWithTheHostsBuffer();

    std::vector<std::string> expected{StatusEvent(BuiltIn(40016)), Question()};
    if (c.nestedRun) {
        std::vector<std::string> nested = RunOfThree(c.nestedRunShowsResult);
        expected.insert(expected.end(), nested.begin(), nested.end());
    }
    Rest(expected, false);
    EXPECT_EQ(Events(), expected);

    FolderContent copies;
    for (int generation = 0; generation < c.copiesInEachFolder; ++generation)
        copies["Backup_of_Passwords.kdb-" + std::to_string(generation)] = DatabaseBytes;
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(ReadFolder(CopyFolder(n)), copies) << "destination " << n;

    // A nested run's boxes come on top of the question that is still up.
    std::vector<int> depths(shownAtBox_.size(), 2);
    depths[0] = 1;
    EXPECT_EQ(shownAtBox_, depths) << "a box the host was not told of";
    // Each run's steps on a worker: the first folder's creation, the later
    // two folders' comparisons with those before, and three generations.
    int waits = 6 * (c.nestedRun ? 2 : 1);
    EXPECT_EQ(host.DialogsAnnounced(), c.dialogsAnnounced + waits);
    EXPECT_EQ(host.DisplayedDialogs(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    HostActions, BackupInsideABox,
    ::testing::Values(
        HostActionCase{"lock", [](BackupInsideABox& test) { test.Lock(); }, false, false, 1, 1},
        HostActionCase{"save then lock",
                       [](BackupInsideABox& test) {
                           test.SaveWithTheHostsBuffer();
                           test.Lock();
                       },
                       true, false, 2, 2},
        HostActionCase{"back up now",
                       [](BackupInsideABox& test) { test.BackUpNowFromTheMenu(); }, true, true,
                       2, 3},
        HostActionCase{"options dialog from the plug-ins list",
                       [](BackupInsideABox& test) { test.OptionsFromThePluginList(); }, false, false, 1, 2}));

// The options dialog opened from inside the box sits on top of it in the
// host's count, and writes the list back as it read it.
TEST_F(BackupInsideABox, OptionsDialogInsideTheBoxIsCountedOnTopOfItAndKeepsTheList) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ActInsideTheFirstBox([this] { OptionsFromThePluginList(); });
    SaveWithTheHostsBuffer();
    EXPECT_EQ(optionsDialogsShown_, std::vector<int>{2});
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(host.Config().Text("Quillvane.Destination." + std::to_string(n)), Destination(n));
}

// Lock and unlock inside the box, with backups on open: the run for the
// unlocked database (53) asks for each of its own missing folders, and the
// save's run then goes on from its second destination with its own path.
TEST_F(BackupInsideABox, AnUnlockInsideTheBoxBacksUpOnOpenAndTheSaveRunGoesOn) {
    Store("Quillvane.BackupOnOpen", "True");
    ASSERT_NO_FATAL_FAILURE(Start());
    host.SetDatabasePath(databasePath);
    ActInsideTheFirstBox([this] {
        Lock();
        Open();
    });
    SaveWithTheHostsBuffer();
    auto question = [this](int n) {
        return BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES, CreateQuestionText(Destination(n) + "\\OpenedDBs"));
    };
    std::vector<std::string> expected{StatusEvent(BuiltIn(40016)), Question(), StatusEvent(BuiltIn(40016))};
    for (int n = 1; n <= 3; ++n) {
        expected.push_back(question(n));
        expected.push_back(StatusEvent(BackedUpText(n - 1)));
    }
    expected.push_back(StatusEvent(BuiltIn(40014)));
    Rest(expected, false);
    EXPECT_EQ(Events(), expected);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(ReadFolder(CopyFolder(n)), (FolderContent{{"Backup_of_Passwords.kdb-0", DatabaseBytes}}));
        EXPECT_EQ(ReadFolder(Destination(n) + "\\OpenedDBs"),
                  (FolderContent{{"Copy_of_Passwords.kdb-0", DatabaseBytes}}));
    }
}

}  // namespace
