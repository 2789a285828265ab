// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/RelativePath.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/HostObjects.h"
#include "host/LocalisedText.h"
#include "host/ModalBox.h"
#include "host/HostContext.h"
#include "settings/SettingsRecord.h"
#include "text/AnsiText.h"
#include "text/FormatText.h"

namespace {

constexpr size_t RelativeFormSize = 260;

// A directory the plug-in can name in a path, and the two forms of that name.
struct NamedDirectory {
    const char* path;
    const char* itself;       // the directory alone
    const char* belowFormat;  // a path below it; %s is the rest
};

enum class Placement { Outside, Itself, Below };

// Whether `text` is `directory` itself, lies below it (the directory and a
// backslash begin the text) or neither; byte for byte, letter case included.
Placement PlaceIn(const char* text, const char* directory) {
    size_t length = strlen(directory);
    // An unknown directory holds nothing.
    if (length == 0 || strncmp(text, directory, length) != 0) return Placement::Outside;
    if (text[length] == '\0') return Placement::Itself;
    if (text[length] == '\\') return Placement::Below;
    return Placement::Outside;
}

bool UserWantsRelativeForm(HWND dialog) {
    return ShowBox(dialog, LoadText(40035, "SM_RELPATH"), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The text to show for a path that lies in `directory`: its relative form
// when the user agrees, else the text unchanged.
std::string OfferFor(HWND dialog, const char* text, const NamedDirectory& directory, Placement placement) {
    if (!UserWantsRelativeForm(dialog)) return text;
    char form[RelativeFormSize];
    if (placement == Placement::Itself)
        CopyCut(form, directory.itself);
    else
        FormatText(form, directory.belowFormat, text + strlen(directory.path) + 1);
    return form;
}

// The relative form when `text` lies in `directory` and the user agrees;
// true when the user was asked.
bool TryDirectory(HWND dialog, const char* text, const NamedDirectory& directory, std::string& result) {
    Placement placement = PlaceIn(text, directory.path);
    if (placement == Placement::Outside) return false;
    result = OfferFor(dialog, text, directory, placement);
    return true;
}

// The open database's directory; empty when none is open, and also when it
// is too long to be named through DBDIR, which holds at most 259 characters.
std::string DatabaseDirectory() {
    std::string directory = DirectoryPart(HostDatabasePath());
    return directory.size() < PathFieldSize ? directory : std::string();
}

// The text to show in `result`; true when the user was asked for it.
bool ResultFor(HWND dialog, const char* text, std::string& result) {
    result = text;
    if (!*text || !FindAnsiPair(text, ':', '\\')) return false;
    const NamedDirectory host{GetHostContext().keePassDir, "%KEEPASSDIR%", "%%KEEPASSDIR%%\\%s"};
    // The host directory comes first: a No there leaves the text as it is.
    if (TryDirectory(dialog, text, host, result)) return true;
    std::string databaseDirectory = DatabaseDirectory();
    const NamedDirectory database{databaseDirectory.c_str(), "%DBDIR%", "%%DBDIR%%\\%s"};
    return TryDirectory(dialog, text, database, result);
}

}  // namespace

bool OfferRelativePath(HWND dialog, const char* text, int controlId) {
    std::string result;
    bool asked = ResultFor(dialog, text, result);
    SetDlgItemTextA(dialog, controlId, result.c_str());
    return asked;
}
