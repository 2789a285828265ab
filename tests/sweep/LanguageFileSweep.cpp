// SPDX-License-Identifier: GPL-2.0-or-later
// Language files of every shape.  Each case writes one, then takes the
// plug-in along every road that shows a text (menu, About, both switches
// with a refused store, a run with every kind of report, a run without
// destinations, and in part of the cases the options dialog), and expects
// exactly the texts the file's values give by the rules, or the built-in
// ones: a template only with exactly its one plain placeholder, every other
// text as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "plugin/QuillvaneImpl.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/sweep/SweepCase.h"

namespace {

const std::vector<std::string> conversions = {
    "%d",   "%i",   "%u",   "%o",    "%x",      "%X",  "%e",  "%E",   "%f",   "%F",    "%g",    "%G",
    "%a",   "%A",   "%c",   "%C",    "%s",      "%S",  "%p",  "%n",   "%%",   "%Z",    "%5s",   "%-d",
    "%+d",  "% d",  "%#x",  "%05d",  "%.3s",    "%*d", "%.*s", "%99999d", "%ls", "%hs", "%lld", "%hhd",
    "%zu",  "%jd",  "%I64d", "%I32d", "%1$s",   "%",   "%%s", "%%%s", "%%%d", "%s%s", "%d%d",
};
constexpr int Placements = 5;

// Bytes that matter to the rules: placeholders, backslash-n, brackets and
// equals signs, blanks, and lead and trail bytes of double-byte characters.
const std::string valueAlphabet =
    "abcXYZ 09%%%%sdnpx-+#.*lhI\\\\\\nn[]=;\"'\t\x81\x83\x5c\x5f\x82\xa0\xe9\xfc\x40";

struct LanguageKey {
    UINT number;
    const char* key;
    std::string builtIn;
};

std::vector<LanguageKey> Keys() {
    std::vector<LanguageKey> keys;
    for (const BuiltInText& entry : builtInTexts)
        if (entry.key[0]) keys.push_back({entry.number, entry.key, entry.text});
    return keys;
}

// The built-in text as a language-file line holds it.
std::string AsFileText(const std::string& text) {
    std::string line;
    for (char c : text) line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

// A value around one conversion, in one of the places that matter.
std::string PlacedConversion(const LanguageKey& key, const std::string& conversion, int placement) {
    std::string builtIn = AsFileText(key.builtIn);
    switch (placement) {
        case 0: return conversion;
        case 1: return builtIn + " " + conversion;
        case 2: {
            size_t placeholder = builtIn.find('%');
            if (placeholder == std::string::npos) placeholder = builtIn.size() / 2;
            else builtIn.erase(placeholder, 2);
            return builtIn.insert(placeholder, conversion);
        }
        case 3: return conversion + "\\n" + conversion;
        default: return Repeat(key.key, 199) + conversion;
    }
}

size_t RandomLength(SweepRandom& random) {
    static const std::vector<size_t> lengths = {0, 198, 199, 200, 201, 202, 250, 10000};
    return random.OneIn(3) ? random.Pick(lengths) : random.Below(40) + 1;
}

// A value of exactly 199, 200 or 201 bytes with a backslash-n or a double-byte
// character at the 200th byte, or a random one.
std::string RandomValue(SweepRandom& random, const LanguageKey& key) {
    switch (random.Below(6)) {
        case 0: {
            std::string value = random.Text(random.Between(199, 201), "abcdef");
            return value.replace(random.Between(197, 199), 2, "\\n");
        }
        case 1: {
            std::string value = random.Text(random.Between(197, 200), "abcdef");
            return value + (random.OneIn(2) ? "\x83\x5c" : "\x83\x5f") + random.Text(random.Below(3), "n\\");
        }
        case 2: return PlacedConversion(key, random.Pick(conversions), random.Between(0, Placements - 1));
        default: return random.Text(RandomLength(random), valueAlphabet);
    }
}

std::string RandomSectionHeader(SweepRandom& random) {
    static const std::vector<std::string> headers = {"[Quillvane]", "[Quillvane]", "[Quillvane]", "[quillvane]",
                                                     "[ Quillvane ]", "[Other]", "[Quillvane", "Quillvane]",
                                                     "[]", "[QuillvaneX]", ""};
    return random.Pick(headers);
}

std::string RandomKeyName(SweepRandom& random, const std::vector<LanguageKey>& keys) {
    std::string key = random.Pick(keys).key;
    switch (random.Below(8)) {
        case 0: for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c))); return key;
        case 1: return " " + key + " ";
        case 2: return key + "X";
        default: return key;
    }
}

// Sections present, missing or repeated; keys present, missing, repeated or
// misspelt; junk and lines of 10,000 characters; any line ends.
std::string RandomLanguageFile(SweepRandom& random, const std::vector<LanguageKey>& keys) {
    static const std::vector<std::string> lineEnds = {"\r\n", "\r\n", "\n", "\r"};
    const std::string& end = random.Pick(lineEnds);
    std::string file;
    int sections = random.Between(0, 3);
    for (int section = 0; section < sections; ++section) {
        file += RandomSectionHeader(random) + end;
        int lines = random.Between(0, 60);
        for (int line = 0; line < lines; ++line) {
            switch (random.Below(12)) {
                case 0: file += random.Text(10000, valueAlphabet) + end; break;
                case 1: file += ";" + random.Text(20, valueAlphabet) + end; break;
                case 2: file += random.Pick(keys).key + end; break;
                default: {
                    const LanguageKey& key = random.Pick(keys);
                    file += RandomKeyName(random, keys) + "=" + RandomValue(random, key) + end;
                }
            }
        }
    }
    return file;
}

// Every key with the same conversion in the same place.
std::string ConversionFile(const std::vector<LanguageKey>& keys, const std::string& conversion, int placement) {
    std::string file = "[Quillvane]\r\n";
    for (const LanguageKey& key : keys) file += std::string(key.key) + "=" + PlacedConversion(key, conversion, placement) + "\r\n";
    return file;
}

// A value of 199, 200 or 201 bytes with a backslash-n ending at the 200th
// byte, one across the 200th and 201st, or a double-byte character there.
std::string BoundaryValue(size_t length, int kind) {
    std::string value(length, 'a');
    size_t at = std::min<size_t>(kind == 0 ? 198 : 199, length - 2);
    return value.replace(at, 2, kind == 2 ? "\x83\x5c" : "\\n");
}

// Every key with a value made from its key.
std::string EveryKeyFile(const std::vector<LanguageKey>& keys, const std::function<std::string(const LanguageKey&)>& value) {
    std::string file;
    for (const LanguageKey& key : keys) file += std::string(key.key) + "=" + value(key) + "\r\n";
    return file;
}

// A file in UTF-16 with its byte-order mark, from UTF-8 text; the INI reader
// turns it into the ANSI code page (SO and DA give a second byte of '\\' and '_'
// under code page 932).
std::string Utf16File(const std::string& utf8) {
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    std::string file = "\xFF\xFE";
    for (wchar_t c : wide) {
        file += static_cast<char>(c & 0xFF);
        file += static_cast<char>(c >> 8);
    }
    return file;
}

// Files of the shapes that matter, each once.
std::vector<std::pair<std::string, std::string>> ShapedFiles(const std::vector<LanguageKey>& keys) {
    auto own = [](const LanguageKey& key) { return std::string("own ") + key.key; };
    auto other = [](const LanguageKey& key) { return std::string("other ") + key.key; };
    std::vector<std::pair<std::string, std::string>> files = {
        {"every value of 10,000 characters",
         "[Quillvane]\r\n" + EveryKeyFile(keys, [](const LanguageKey& key) { return Repeat(key.key, 10000); })},
        {"the section twice", "[Quillvane]\r\n" + EveryKeyFile(keys, own) + "[Quillvane]\r\n" + EveryKeyFile(keys, other)},
        {"every key twice", "[Quillvane]\r\n" + EveryKeyFile(keys, own) + EveryKeyFile(keys, other)},
        {"no section", EveryKeyFile(keys, own)},
        {"the section in lower case", "[quillvane]\r\n" + EveryKeyFile(keys, own)},
        {"an empty file", ""},
        {"a line of 10,000 characters first", std::string(10000, 'x') + "\r\n[Quillvane]\r\n" + EveryKeyFile(keys, own)},
        {"every value empty", "[Quillvane]\r\n" + EveryKeyFile(keys, [](const LanguageKey&) { return std::string(); })},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF[Quillvane]\r\n" + EveryKeyFile(keys, own)},
        {"UTF-16 with its byte-order mark", Utf16File("[Quillvane]\r\n" + EveryKeyFile(keys, [](const LanguageKey& key) {
             return PlacedConversion(key, "%s", 2) + " \xE3\x82\xBDn \xE3\x83\x80_";
         }))},
    };
    for (size_t length : {199, 200, 201})
        for (int kind = 0; kind < 3; ++kind)
            files.emplace_back("every value of " + std::to_string(length) + " bytes, boundary " + std::to_string(kind),
                               "[Quillvane]\r\n" + EveryKeyFile(keys, [&](const LanguageKey&) { return BoundaryValue(length, kind); }));
    return files;
}

std::string LanguageFileFor(SweepRandom& random, int index, const std::vector<LanguageKey>& keys, std::string& kind) {
    int systematic = static_cast<int>(conversions.size()) * Placements;
    if (index < systematic) {
        const std::string& conversion = conversions[index % conversions.size()];
        int placement = index / static_cast<int>(conversions.size());
        kind = "every key with " + conversion + " in place " + std::to_string(placement);
        return ConversionFile(keys, conversion, placement);
    }
    static const std::vector<std::pair<std::string, std::string>> shaped = ShapedFiles(keys);
    if (index < systematic + static_cast<int>(shaped.size())) {
        kind = shaped[index - systematic].first;
        return shaped[index - systematic].second;
    }
    if (random.OneIn(6)) {
        kind = "random bytes";
        return random.Bytes(random.Between(0, 4096));
    }
    kind = "random sections, keys and values";
    return RandomLanguageFile(random, keys);
}

struct Label {
    int id;
    UINT number;
};

const Label dialogLabels[] = {{1001, 40001}, {1009, 40002}, {1005, 40003}, {1006, 40004}, {1012, 40005},
                              {1019, 40038}, {1020, 40039}, {1010, 40006}, {1015, 40007}, {1007, 40008},
                              {1008, 40009}};

std::string WindowText(HWND window) {
    std::string text(4096, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

void Click(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The tour of one case, and the events it must give.
class TextTour {
public:
    TextTour(SweepCase& sweepCase, const KnownTexts& texts) : case_(sweepCase), texts_(texts) {}

    void Prepare() {
        for (const char* name : {"One", "Two", "Three"}) MakeDirectories(case_.In(std::string(name) + "\\SavedDBs"));
        WriteFile(case_.In("AFile"), "a file where a folder is wanted");
        MakeDirectory(case_.In("Data"));
        WriteFile(DatabasePath(), "the database");
        case_.WriteSettings({{"Quillvane.Destination.1", case_.In("One")},
                             {"Quillvane.Destination.2", case_.In("Two")},
                             {"Quillvane.Destination.3", case_.In("Three")},
                             {"Quillvane.Destination.4", case_.In("AFile\\Sub")},
                             {"Quillvane.StartExtPrg", "True"},
                             {"Quillvane.ExtPrgPath", "program.exe"}});
        case_.host.Config().RefuseStoresOf("Quillvane.BackupOnSave");
        case_.host.SetDatabasePath(DatabasePath());
        case_.programResults = {0, SE_ERR_FNF, SE_ERR_ACCESSDENIED};
        case_.questionAnswers = {IDYES, IDNO};
    }

    void CheckMenu() {
        const UINT menuTexts[] = {40029, 40030, 0, 40031, 40032, 40033, 0, 40034, 0};
        for (DWORD entry = 0; entry < 9; ++entry) {
            std::string expected = menuTexts[entry] ? texts_.Text(menuTexts[entry]) : "";
            if (case_.Menu()[entry].text != expected)
                case_.Fail("menu entry " + std::to_string(entry) + " shows " + ::testing::PrintToString(case_.Menu()[entry].text) +
                           ", expected " + ::testing::PrintToString(expected));
        }
    }

    void About() {
        case_.Send(MsgShowAbout);
        Expect(ShownBox(T(40015), MB_OK | MB_ICONINFORMATION));
    }

    // The store refuses the switch, so its box comes before the status text.
    void ToggleSaveSwitchTwice() {
        for (UINT status : {40028u, 40027u}) {
            case_.ChooseMenuEntry(EntryBackupOnSave);
            Expect(ShownBox(T(40026) + "Quillvane.BackupOnSave", MB_OK | MB_ICONERROR));
            Expect(ShownStatus(T(status)));
        }
    }

    // Three copies whose program starts fail in the three reported ways, and
    // a destination whose folder cannot be made.
    void BackUpNow() {
        case_.ChooseMenuEntry(EntryBackupNow);
        Expect(ShownStatus(T(40016)));
        const UINT programFailures[] = {40020, 40021, 40022};
        const DWORD reasons[] = {ERROR_NOT_ENOUGH_MEMORY, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED};
        for (int n = 0; n < 3; ++n) {
            Expect(ShownStatus(texts_.Filled(40018, std::to_string(n))));
            Expect(ShownStatus(T(40019)));
            Expect(ShownBox(WithReason(T(programFailures[n]), reasons[n], case_.In("program.exe")), MB_OK | MB_ICONERROR));
        }
        std::string directory = case_.In("AFile\\Sub\\SavedDBs");
        Expect(ShownBox(texts_.Filled(40036, directory), MB_YESNO | MB_ICONQUESTION));
        Expect(ShownStatus(StatusWithReason(T(40037), ERROR_PATH_NOT_FOUND)));
        Expect(ShownBox(WithReason(texts_.Filled(40017, directory + "\\Backup_of_Passwords.kdb-0"),
                                   ERROR_PATH_NOT_FOUND, directory + "\\~qvlock.tmp"),
                        MB_OK | MB_ICONERROR));
        Expect(ShownStatus(T(40013)));
        Expect(ShownBox(T(40013), MB_OK | MB_ICONWARNING));
    }

    void SaveWithoutDestinations() {
        for (int n = 1; n <= 4; ++n) case_.host.Config().Erase("Quillvane.Destination." + std::to_string(n));
        case_.Send(MsgDatabaseSaved, reinterpret_cast<LPARAM>(DatabasePath().c_str()));
        Expect(ShownStatus(T(40016)));
        Expect(ShownBox(T(40011), MB_OK | MB_ICONWARNING));
        Expect(ShownStatus(T(40013)));
    }

    // Title and labels; Add with 99 rows, Remove without a selection, and a
    // typed path in the host's folder that is offered in its relative form.
    void OptionsDialog(bool locked, bool fullList) {
        if (fullList)
            for (int n = 1; n <= 99; ++n) StoreDestination(n, "x");
        case_.onDialog = [this, fullList](HWND dialog) {
            CheckDialogTexts(dialog);
            if (fullList) {
                SetDlgItemTextA(dialog, 1002, "x");
                Click(dialog, 1005);
            }
            Click(dialog, 1006);
            SetDlgItemTextA(dialog, 1002, case_.In("Backups").c_str());
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1002, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1002)));
        };
        case_.Send(MsgShowConfiguration);
        if (locked) Expect(ShownBox(T(40023), MB_OK | MB_ICONINFORMATION));
        if (fullList) Expect(ShownBox(T(40024), MB_OK));
        Expect(ShownBox(T(40025), MB_OK));
        Expect(ShownBox(T(40035), MB_YESNO | MB_ICONQUESTION));
        if (!dialogSeen_) case_.Fail("the options dialog did not show");
    }

    const std::vector<SweepEvent>& Expected() const { return expected_; }

private:
    const std::string& T(UINT number) const { return texts_.Text(number); }
    void Expect(const SweepEvent& event) { expected_.push_back(event); }
    std::string DatabasePath() const { return case_.In("Data\\Passwords.kdb"); }
    void StoreDestination(int number, const std::string& text) {
        case_.host.Config().SetText("Quillvane.Destination." + std::to_string(number), text);
    }

    void CheckDialogTexts(HWND dialog) {
        dialogSeen_ = true;
        if (WindowText(dialog) != T(40000)) case_.Fail("dialog title " + ::testing::PrintToString(WindowText(dialog)));
        for (const Label& label : dialogLabels) {
            std::string shown = WindowText(GetDlgItem(dialog, label.id));
            if (shown != T(label.number))
                case_.Fail("control " + std::to_string(label.id) + " shows " + ::testing::PrintToString(shown) +
                           ", expected " + ::testing::PrintToString(T(label.number)));
        }
    }

    SweepCase& case_;
    const KnownTexts& texts_;
    std::vector<SweepEvent> expected_;
    bool dialogSeen_ = false;
};

}  // namespace

TEST(BadInputSweep, LanguageFilesShowTheirUsableTextsAndTheBuiltInOnesOtherwise) {
    const std::vector<LanguageKey> keys = Keys();
    RunSurface("language-files", [&](SweepCase& sweepCase, SweepRandom& random, int index) {
        std::string kind;
        std::string file = LanguageFileFor(random, index, keys, kind);
        std::string name = "Sweep" + std::to_string(index);
        WriteFile(sweepCase.In(name + "_Quillvane.plng"), file);
        sweepCase.host.SetLanguageName(name);
        sweepCase.description = kind + ", " + std::to_string(file.size()) + " bytes";
        KnownTexts texts(sweepCase.In(name + "_Quillvane.plng"));

        // The dialog takes the most time; it shows its labels with every
        // conversion in its first two places, and now and then otherwise.
        bool withDialog = index < static_cast<int>(conversions.size()) * 2 || random.OneIn(8);
        bool locked = withDialog && random.OneIn(2);
        bool fullList = withDialog && random.OneIn(8);
        TextTour tour(sweepCase, texts);
        tour.Prepare();
        if (!sweepCase.Start(locked ? std::vector<std::string>{"-quillvane.cnt:5"} : std::vector<std::string>{})) return;
        tour.CheckMenu();
        tour.About();
        tour.ToggleSaveSwitchTwice();
        tour.BackUpNow();
        tour.SaveWithoutDestinations();
        if (withDialog) tour.OptionsDialog(locked, fullList);
        sweepCase.Send(MsgDatabaseClosed);
        sweepCase.ExpectEvents(tour.Expected());
    });
}
