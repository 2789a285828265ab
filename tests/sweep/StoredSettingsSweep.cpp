// SPDX-License-Identifier: GPL-2.0-or-later
// Stored settings of every shape: each key of the plug-in never stored, with
// no value, empty, of 2,047 and more characters, non-numeric, negative, huge,
// ordinary, or a path; first every key alone in every shape, then random
// mixtures.  Each case loads them, opens and saves, backs up on demand, flips
// both switches and, now and then, passes the options dialog with OK (which
// stores what it shows) or closes it, and saves once more.
#include <gtest/gtest.h>

#include <utility>

#include "plugin/QuillvaneImpl.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/sweep/SweepCase.h"

namespace {

// The position in this list decides which key a systematic case tests, and the list's size sets
// how many such cases there are, so a new key joins both the systematic and the random part
// without further change.
const std::vector<std::string> settingKeys = {
    "Quillvane.KeepXBackups",   "Quillvane.PrefixOnOpen",   "Quillvane.PrefixOnSave",   "Quillvane.ExtPrgPath",
    "Quillvane.StartExtPrg",    "Quillvane.ShowWindow",     "Quillvane.BackupOnSave",   "Quillvane.BackupsEnabled",
    "Quillvane.BackupOnOpen",   "Quillvane.Destination.1",  "Quillvane.Destination.2",  "Quillvane.Destination.3",
    "Quillvane.Destination.99", "Quillvane.Destination.100", "Quillvane.Destination.101",
};

// The order matters: ShapeName indexes its texts by it and KeysFor casts plain numbers to it. A
// new shape goes before Count, with its text at the same position in ShapeName.
enum class Shape { NeverStored, NoValue, Empty, Long, TooLong, NonNumeric, Negative, Huge, Ordinary, Path, Count };
constexpr int ShapeCount = static_cast<int>(Shape::Count);

const char* ShapeName(Shape shape) {
    static const char* const names[] = {"never stored", "no value", "empty", "2,047 characters", "3,000 characters",
                                        "non-numeric", "negative", "huge", "ordinary", "a path"};
    return names[static_cast<int>(shape)];
}

// A stored value of that shape; "" for the two shapes without one.
std::string ValueOfShape(SweepRandom& random, Shape shape, const SweepCase& sweepCase) {
    static const std::vector<std::string> nonNumeric = {"abc", "1x", "x1", "true", "yes", " 5", "5 ", "0x10",
                                                        "1e3", "+", "-", "%KEEPASSDIR%", "\t7", "\x83\x5c"};
    static const std::vector<std::string> negative = {"-1", "-5", "-999", "-1001", "-2147483648", "-2147483649",
                                                      "-99999999999"};
    // Each value here must lie above 1000, because IsHugeKeepCount goes by the shape alone and the
    // test then expects generation 1000 to stay untouched. "1001" is the nearest such value, while
    // "1000" itself belongs to the ordinary ones.
    static const std::vector<std::string> huge = {"1001", "99999", "2147483647", "2147483648", "4294967296",
                                                  "99999999999999999999"};
    static const std::vector<std::string> ordinary = {"0", "1", "2", "5", "99", "100", "999", "1000"};
    switch (shape) {
        case Shape::Long: return FolderBoundText(random, 2047);
        case Shape::TooLong: return FolderBoundText(random, 3000);
        case Shape::NonNumeric: return random.Pick(nonNumeric);
        case Shape::Negative: return random.Pick(negative);
        case Shape::Huge: return random.Pick(huge);
        case Shape::Ordinary: return random.Pick(ordinary);
        case Shape::Path: {
            // Not static like the lists above: these paths contain the folder of the current case,
            // and a static list would keep the folder of the first case that came here.
            const std::vector<std::string> paths = {sweepCase.In("One"), sweepCase.In("One\\"), "%DBDIR%\\Copies",
                                                    "%KEEPASSDIR%\\Kept", "%NOSUCH%", "%%", "%", "One",
                                                    "\\\\nosuchserver\\share", FolderBoundText(random, 30)};
            return random.Pick(paths);
        }
        default: return "";
    }
}

struct StoredKey {
    std::string key;
    Shape shape;
    std::string value;
};

// The first 15 keys * 10 shapes = 150 indexes each give one key in one shape, with the shape
// changing after every 15 cases. Index 47, for example, gives shape 47 / 15 = 3 (Long) and key 47
// % 15 = 2 (Quillvane.PrefixOnSave). Later indexes give mixtures.
std::vector<StoredKey> KeysFor(SweepRandom& random, int index, const SweepCase& sweepCase) {
    std::vector<StoredKey> keys;
    int systematic = static_cast<int>(settingKeys.size()) * ShapeCount;
    if (index < systematic) {
        Shape shape = static_cast<Shape>(index / static_cast<int>(settingKeys.size()));
        keys.push_back({settingKeys[index % settingKeys.size()], shape, ValueOfShape(random, shape, sweepCase)});
        return keys;
    }
    // Each key appears at most once in a mixture. A key passed over here is missing from the
    // description too, whereas one drawn as NeverStored is named there. The result may be empty.
    for (const std::string& key : settingKeys) {
        if (random.OneIn(3)) continue;
        Shape shape = static_cast<Shape>(random.Below(ShapeCount));
        keys.push_back({key, shape, ValueOfShape(random, shape, sweepCase)});
    }
    return keys;
}

bool IsHugeKeepCount(const std::vector<StoredKey>& keys) {
    for (const StoredKey& stored : keys)
        if (stored.key == "Quillvane.KeepXBackups" && stored.shape == Shape::Huge) return true;
    return false;
}

// The path holds only for destination One with the prefix SavedDBs\Backup_of_. Numbers start at 0,
// so 1000 kept generations end at 999 and number 1000 is the first one outside.
std::string Generation(const SweepCase& sweepCase, int number) {
    return sweepCase.In("One\\SavedDBs\\Backup_of_Passwords.kdb-" + std::to_string(number));
}

}  // namespace

TEST(BadInputSweep, StoredSettingsOfEveryShapeEndEveryCaseCleanly) {
    const KnownTexts texts;
    const KnownEvents known(texts, {});
    RunSurface("stored-settings", [&](SweepCase& sweepCase, SweepRandom& random, int index) {
        MakeDirectories(sweepCase.In("One\\SavedDBs"));
        MakeDirectories(sweepCase.In("One\\OpenedDBs"));
        MakeDirectory(sweepCase.In("Data"));
        // The save messages carry the address of this string's characters, so it has to live,
        // unchanged, until the last of them is sent.
        const std::string database = sweepCase.In("Data\\Passwords.kdb");
        WriteFile(database, "the database");
        sweepCase.host.SetDatabasePath(database);

        std::vector<StoredKey> keys = KeysFor(random, index, sweepCase);
        // Cases that draw no Quillvane.Destination.1 of their own use this folder, so that a case
        // about another key still has somewhere to copy to.
        std::vector<std::pair<std::string, std::string>> stored = {{"Quillvane.Destination.1", sweepCase.In("One")}};
        std::vector<std::string> withoutValue;
        for (const StoredKey& key : keys) {
            // The value is cut to 40 characters because the long shapes would swamp the
            // description, and printed escaped so that a tab or a double-byte character stays
            // readable.
            sweepCase.description += key.key + " " + ShapeName(key.shape) + " " +
                                     ::testing::PrintToString(key.value.substr(0, 40)) + "; ";
            if (key.key == "Quillvane.Destination.1") stored.clear();
            // NoValue and Empty both carry "" but reach WriteSettings by different ways: the first
            // as a bare key name, the second as a pair with an empty text. NeverStored reaches it
            // by neither.
            if (key.shape == Shape::NoValue) withoutValue.push_back(key.key);
            else if (key.shape != Shape::NeverStored) stored.emplace_back(key.key, key.value);
        }
        sweepCase.WriteSettings(stored, withoutValue);
        // A keep count above 1000 counts as 1000: generation 1000 is never touched.
        bool huge = IsHugeKeepCount(keys);
        if (huge) WriteFile(Generation(sweepCase, 1000), "generation 1000");
        sweepCase.questionAnswers = {IDYES, IDNO, IDYES};
        sweepCase.dialogAnswer = random.OneIn(2) ? DialogAnswer::PressDefaultButton : DialogAnswer::Close;

        if (!sweepCase.Start({})) return;
        if (EnvironmentValue("KEEPASSDIR") != sweepCase.Dir()) sweepCase.Fail("KEEPASSDIR is not the host's folder");
        sweepCase.Send(MsgDatabaseOpened);
        sweepCase.Send(MsgDatabaseSaved, reinterpret_cast<LPARAM>(database.c_str()));
        if (!huge) sweepCase.ChooseMenuEntry(EntryBackupNow);
        sweepCase.ChooseMenuEntry(EntryBackupOnSave);
        sweepCase.ChooseMenuEntry(EntryBackupOnOpen);
        // Whatever was stored, be it 999, a negative number or text, the menu may show only state
        // 0 or 1.
        for (DWORD entry : {EntryBackupOnSave, EntryBackupOnOpen})
            if (sweepCase.Menu()[entry].state > 1) sweepCase.Fail("switch " + std::to_string(entry) + " neither on nor off");
        if (random.OneIn(8)) sweepCase.Send(MsgShowConfiguration);
        // The save switch is chosen a second time, so before the last save it has been flipped
        // twice and the open switch once.
        sweepCase.ChooseMenuEntry(EntryBackupOnSave);
        sweepCase.Send(MsgDatabaseSaved, reinterpret_cast<LPARAM>(database.c_str()));
        // No events are cleared on the way, so this one check covers the whole case from the start
        // on.
        sweepCase.ExpectKnownEvents(known);
        // Checked last, so that every backup of the case has had its chance to overwrite, move or
        // delete the file written before the start.
        if (huge && ReadFile(Generation(sweepCase, 1000)) != "generation 1000")
            sweepCase.Fail("generation 1000 was touched by a keep count above 1000");
    });
}
