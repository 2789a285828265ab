// SPDX-License-Identifier: GPL-2.0-or-later
// Every box and dialog the plug-in shows is announced to the host with
// SetDisplayDialog, in pairs, also when the box fails, an exception unwinds
// through it or the dialog cannot be created; and a run that an exception
// breaks off still ends with its error report.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "backup/BackupRun.h"
#include "host/HostContext.h"
#include "settings/SettingsRecord.h"
#include "tests/unit/HostedUnitTest.h"
#include "ui/OptionsDialog.h"
#include "ui/ProgressWindow.h"

namespace {

class AnnouncedDialogsTest : public HostedUnitTest {
protected:
    void SetUp() override {
        HostedUnitTest::SetUp();
        folder_ = TempDirectory() + "\\qv-unit-announced";
        CreateDirectoryA(folder_.c_str(), nullptr);
        database_ = folder_ + "\\Passwords.kdb";
        HANDLE file = CreateFileA(database_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
        // A destination whose folder is missing, so the run asks first.
        host.Config().SetText("Quillvane.Destination.1", folder_ + "\\Missing");
        GetSettings().keepXBackups = 1;
    }

    void TearDown() override {
        EXPECT_EQ(host.DisplayedDialogs(), 0) << "dialogs announced and never ended";
        EXPECT_EQ(host.UnpairedDialogEnds(), 0);
        DeleteFileA((folder_ + "\\Missing\\Backup_of_Passwords.kdb-0").c_str());
        RemoveDirectoryA((folder_ + "\\Missing").c_str());
        DeleteFileA(database_.c_str());
        RemoveDirectoryA(folder_.c_str());
        HostedUnitTest::TearDown();
    }

    void BackUpNow() {
        ProgressWindow window;
        RunBackup(true, database_.c_str(), "Backup_of_", window);
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const BoxRecord& box : boxes->Boxes()) texts.push_back(box.text);
        return texts;
    }

    std::string folder_;
    std::string database_;
    std::vector<int> shownAtBox_;
};

const char FinishedWithErrors[] = "Backup finished with errors.";

TEST_F(AnnouncedDialogsTest, AnExceptionFromInsideABoxEndsTheRunWithTheErrorReportAndThePairsHold) {
    boxes->onBox = [this](const BoxRecord& box) {
        shownAtBox_.push_back(host.DisplayedDialogs());
        if (box.Buttons() == MB_YESNO) throw std::runtime_error("broken inside the box");
    };
    BackUpNow();
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[1], FinishedWithErrors);
    EXPECT_EQ(host.StatusTexts().back(), FinishedWithErrors) << "the run ended in silence";
    EXPECT_EQ(shownAtBox_, (std::vector<int>{1, 1}));
    EXPECT_EQ(host.DialogsAnnounced(), 2);
}

TEST_F(AnnouncedDialogsTest, AQuestionBoxThatFailsIsStillAnnouncedAndEnded) {
    boxes->QueueAnswer(0);
    BackUpNow();
    ASSERT_FALSE(boxes->Boxes().empty());
    EXPECT_EQ(boxes->Boxes()[0].answer, 0);
    // Each box, and the wait for the one destination's file work.
    EXPECT_EQ(host.DialogsAnnounced(), static_cast<int>(boxes->Boxes().size()) + 1);
    EXPECT_EQ(host.StatusTexts().back(), FinishedWithErrors);
}

TEST_F(AnnouncedDialogsTest, AnOptionsDialogThatCannotBeCreatedSaysSo) {
    // A module without the dialog's resource.
    GetHostContext().moduleHandle = GetModuleHandleA("kernel32.dll");
    EXPECT_EQ(ShowOptionsDialog(nullptr), 0);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text.rfind("The options dialog could not be opened (error ", 0), 0u)
        << boxes->Boxes()[0].text;
    EXPECT_EQ(boxes->Boxes()[0].Icon(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(host.DialogsAnnounced(), 2);
}

}  // namespace
