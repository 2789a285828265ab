// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/LocalisedText.h"

#include <cstdio>
#include <cstring>

#include "text/AnsiText.h"
#include "text/FormatText.h"
#include "host/HostObjects.h"
#include "host/HostContext.h"

namespace {

char languageFilePath[PathFieldSize];
char textCache[TextCount][TextSlotSize];

constexpr size_t LanguageNameSize = 50;

// KeePass 1.35 and later keep their own language files in this subfolder.
const char LanguagesFolder[] = "Languages\\";

void ComposeLanguageFilePath(const char* folder, const char* name) {
    FormatText(languageFilePath, "%s\\%s%s_Quillvane.plng", GetHostContext().keePassDir, folder, name);
}

bool FileExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The file of this name in the Languages subfolder, else beside the host's
// executable; false, with the path left beside the executable, when neither exists.
bool FindLanguageFile(const char* name) {
    ComposeLanguageFilePath(LanguagesFolder, name);
    if (FileExists(languageFilePath)) return true;
    ComposeLanguageFilePath("", name);
    return FileExists(languageFilePath);
}

void RecordHostDirectory() {
    char* dir = GetHostContext().keePassDir;
    dir[0] = '\0';
    if (HostRef<IKpCommandLineArgs> commandLine = OpenCommandLine()) {
        if (const char* exe = commandLine->GetExecutablePath()) CopyCut(dir, PathFieldSize, exe);
    }
    // Without a backslash there is no directory to keep.
    char* slash = const_cast<char*>(FindLastAnsiChar(dir, '\\'));
    *(slash ? slash : dir) = '\0';
}

// Cuts the name at the further right of its last '_' and last '-'.
void ShortenLanguageName(char* name) {
    const char* underscore = FindLastAnsiChar(name, '_');
    const char* dash = FindLastAnsiChar(name, '-');
    const char* cut = underscore > dash ? underscore : dash;
    *(cut ? name + (cut - name) : name) = '\0';
}

// The placeholders a template holds: how many, all of one conversion, e.g. 's' for "%s".
struct Placeholders {
    char conversion;
    int count;
};

Placeholders TemplatePlaceholders(UINT number) {
    switch (number) {
        case 40017: return {'s', 1};
        case 40018: return {'d', 1};
        case 40036: return {'s', 1};
        case 40041: return {'d', 2};
        case 40042: return {'s', 1};
        case 40043: return {'d', 1};
        case 40049: return {'s', 1};
        case 40051: return {'s', 1};
        default: return {'\0', 0};
    }
}

// True when the text holds exactly the template's plain placeholders and
// otherwise only "%%" pairs, so it can be filled with values of the right kind.
bool HoldsOnlyPlaceholders(const char* text, Placeholders placeholders) {
    int found = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        if (*p != placeholders.conversion) return false;
        ++found;
    }
    return found == placeholders.count;
}

void ReadFromLanguageFile(char* slot, UINT number, const char* key) {
    GetPrivateProfileStringA("Quillvane", key, "", slot, TextSlotSize, languageFilePath);
    Placeholders placeholders = TemplatePlaceholders(number);
    if (placeholders.count && !HoldsOnlyPlaceholders(slot, placeholders)) slot[0] = '\0';
}

void ReadBuiltIn(char* slot, UINT number) {
    if (LoadStringA(GetHostContext().moduleHandle, number, slot, TextSlotSize) <= 0) slot[0] = '\0';
}

// Turns each backslash-n pair into CR LF in place; the length stays.
void ReplaceLineBreaks(char* slot) {
    for (char* p = slot; (p = const_cast<char*>(FindAnsiPair(p, '\\', 'n'))) != nullptr; p += 2) {
        p[0] = '\r';
        p[1] = '\n';
    }
}

}  // namespace

void SelectLanguageFile(const char* languageName) {
    RecordHostDirectory();
    char name[LanguageNameSize];
    CopyCut(name, languageName ? languageName : "");
    // The full name in either place wins over the shortened one in either.
    if (FindLanguageFile(name) || name[0] == '\0') return;
    ShortenLanguageName(name);
    FindLanguageFile(name);
}

const char* LoadText(UINT number, const char* key) {
    static const char empty[] = "";
    if (number < FirstTextNumber || number >= FirstTextNumber + TextCount) return empty;
    char* slot = textCache[number - FirstTextNumber];
    if (slot[0] != '\0') return slot;
    if (key && key[0]) ReadFromLanguageFile(slot, number, key);
    if (slot[0] == '\0') ReadBuiltIn(slot, number);
    ReplaceLineBreaks(slot);
    return slot;
}

const char* LanguageFilePath() {
    return languageFilePath;
}
