// SPDX-License-Identifier: GPL-2.0-or-later
// Quillvane.dll as a file: its PE headers, import and export tables, and its
// version and string-table resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "testhost/PluginLoader.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/PluginTest.h"

namespace {

const WORD German = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);

// The DLL file's bytes, read as the loader would lay them out.
class PeFile {
public:
    // The whole file is held in bytes_, and the pointers the accessors hand out point into it, so
    // they are valid only as long as this object lives.
    explicit PeFile(const std::string& path) : bytes_(ReadFile(path)) {}

    // This must have returned true before Nt() or anything built on it is called, since those
    // dereference what At() returns without a null test. DllImage::SetUp asserts it, so test
    // bodies can use the other methods directly.
    bool HasHeaders() const {
        if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return false;
        const auto* dos = At<IMAGE_DOS_HEADER>(0);
        if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
        if (static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > bytes_.size()) return false;
        return Nt().Signature == IMAGE_NT_SIGNATURE;
    }
    const IMAGE_NT_HEADERS32& Nt() const { return *At<IMAGE_NT_HEADERS32>(At<IMAGE_DOS_HEADER>(0)->e_lfanew); }

    std::vector<std::string> ImportedDlls() const {
        std::vector<std::string> names;
        DWORD rva = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress;
        if (rva == 0) return names;
        // The import table has no count: it ends at a descriptor whose Name is zero. An address
        // that maps to no place in the file makes entry null and the list empty.
        for (const auto* entry = AtRva<IMAGE_IMPORT_DESCRIPTOR>(rva); entry && entry->Name; ++entry)
            names.push_back(TextAtRva(entry->Name));
        return names;
    }

    // Returns null when the directory entry has no address, which is how a DLL without exports
    // looks, so callers test the result before using it.
    const IMAGE_EXPORT_DIRECTORY* Exports() const {
        DWORD rva = Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress;
        return rva ? AtRva<IMAGE_EXPORT_DIRECTORY>(rva) : nullptr;
    }

    std::vector<std::string> ExportedNames() const {
        std::vector<std::string> names;
        const IMAGE_EXPORT_DIRECTORY* exports = Exports();
        if (!exports) return names;
        // AddressOfNames leads to an array that again holds relative addresses, so each name takes
        // two translations: one for the array and one for the text.
        const auto* nameRvas = AtRva<DWORD>(exports->AddressOfNames);
        for (DWORD i = 0; nameRvas && i < exports->NumberOfNames; ++i) names.push_back(TextAtRva(nameRvas[i]));
        return names;
    }

private:
    template <class T>
    const T* At(size_t offset) const {
        // A structure that would run past the end of the file gives null. In a file of 100 bytes,
        // a DWORD at offset 96 is returned, but one at 98 would end at 102 and is refused.
        return offset + sizeof(T) <= bytes_.size() ? reinterpret_cast<const T*>(bytes_.data() + offset) : nullptr;
    }

    const IMAGE_DATA_DIRECTORY& Directory(int index) const { return Nt().OptionalHeader.DataDirectory[index]; }

    // The file offset of a relative virtual address, through the section that holds it.
    size_t OffsetOf(DWORD rva) const {
        // The section headers follow the optional header, whose length is taken from the file
        // header because it is stored there and not fixed by the format.
        const auto* section = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
            reinterpret_cast<const BYTE*>(&Nt().OptionalHeader) + Nt().FileHeader.SizeOfOptionalHeader);
        for (WORD i = 0; i < Nt().FileHeader.NumberOfSections; ++i, ++section) {
            // Either size can be the larger one: raw data is padded to the file alignment, while
            // zero-filled data takes space only in memory. For a section at address 0x1000 with
            // raw data at 0x400, address 0x1010 becomes file offset 0x410.
            DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size)
                return rva - section->VirtualAddress + section->PointerToRawData;
        }
        // An address in no section becomes the end of the file, which At() turns into null and
        // TextAtRva() into an empty string.
        return bytes_.size();
    }

    template <class T>
    const T* AtRva(DWORD rva) const {
        return At<T>(OffsetOf(rva));
    }

    std::string TextAtRva(DWORD rva) const {
        size_t offset = OffsetOf(rva);
        if (offset >= bytes_.size()) return "";
        // The length is bounded by the rest of the file, so a name without a terminating zero ends
        // with the file.
        return std::string(bytes_.c_str() + offset, strnlen(bytes_.c_str() + offset, bytes_.size() - offset));
    }

    std::string bytes_;
};

std::string LowerCase(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7F would give.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

// DLLs that every Windows installation ships.
const std::set<std::string> windowsDlls = {
    "kernel32.dll", "user32.dll", "gdi32.dll",   "advapi32.dll", "shell32.dll", "shlwapi.dll", "comdlg32.dll",
    "comctl32.dll", "ole32.dll",  "oleaut32.dll", "msvcrt.dll",  "version.dll", "ws2_32.dll",
};

// Looks at the DLL in two ways: dll parses the raw bytes for headers and tables, and module gives
// the Windows resource functions a handle to search.
class DllImage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dll.HasHeaders()) << PluginBesideExecutable() << " is no PE file";
        // Loading as a data file maps the DLL without running its DllMain or resolving its
        // imports, which is enough for reading resources.
        module = LoadLibraryExA(PluginBesideExecutable().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when module may still be null.
        if (module) FreeLibrary(module);
    }

    PeFile dll{PluginBesideExecutable()};
    HMODULE module = nullptr;
};

// The last parameter carries the address of the caller's set as an integer. Returning TRUE keeps
// the enumeration going, so further languages are found too.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
    reinterpret_cast<std::set<WORD>*>(found)->insert(language);
    return TRUE;
}

// A resource that does not exist leaves the set empty. Comparing the result with a set of one
// language therefore shows both that this language is present and that there is no other.
std::set<WORD> LanguagesOf(HMODULE module, LPCSTR type, LPCSTR name) {
    std::set<WORD> languages;
    EnumResourceLanguagesA(module, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

// The DLL's version block, as Windows' file properties read it.
class VersionBlock {
public:
    explicit VersionBlock(const std::string& path) {
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
        bytes_.resize(size);
        if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, bytes_.data())) bytes_.clear();
    }
    bool Read() const { return !bytes_.empty(); }
    const VS_FIXEDFILEINFO* Fixed() const { return static_cast<const VS_FIXEDFILEINFO*>(Value("\\")); }
    const WORD* Translation() const { return static_cast<const WORD*>(Value("\\VarFileInfo\\Translation")); }
    // A string of the German string table; null when the block has none of that name.
    const char* Text(const std::string& name) const {
        return static_cast<const char*>(Value("\\StringFileInfo\\040704e4\\" + name));
    }

private:
    const void* Value(const std::string& query) const {
        void* value = nullptr;
        UINT length = 0;
        if (!Read() || !VerQueryValueA(bytes_.data(), query.c_str(), &value, &length) || length == 0) return nullptr;
        return value;
    }

    std::vector<BYTE> bytes_;
};

}  // namespace

// Nt() reads the headers in their 32-bit layout; Machine and Magic confirm that this layout fits
// the file.
TEST_F(DllImage, IsA32BitDllForI386) {
    EXPECT_EQ(dll.Nt().FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(dll.Nt().OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_TRUE(dll.Nt().FileHeader.Characteristics & IMAGE_FILE_DLL);
}

TEST_F(DllImage, ImportsOnlyDllsThatWindowsShips) {
    std::vector<std::string> imports = dll.ImportedDlls();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(imports.empty());
    for (const std::string& name : imports)
        EXPECT_TRUE(windowsDlls.count(LowerCase(name))) << name << " does not ship with Windows";
    EXPECT_TRUE(std::count(imports.begin(), imports.end(), "KERNEL32.dll") ||
                std::count(imports.begin(), imports.end(), "kernel32.dll"));
}

TEST_F(DllImage, ExportsExactlyTheThreeEntryPointsUndecorated) {
    const IMAGE_EXPORT_DIRECTORY* exports = dll.Exports();
    ASSERT_NE(exports, nullptr);
    // NumberOfFunctions also covers exports that have only an ordinal, which the comparison of
    // names would miss.
    EXPECT_EQ(exports->NumberOfFunctions, 3u);
    std::vector<std::string> names = dll.ExportedNames();
    std::sort(names.begin(), names.end());
    // A decorated stdcall export, such as a name with a leading underscore and "@4" at its end,
    // would fail this comparison.
    EXPECT_EQ(names, (std::vector<std::string>{"KpCreateInstance", "KpInitializeLibrary", "KpReleaseLibrary"}));
}

TEST_F(DllImage, VersionResourceSays1604InGerman) {
    EXPECT_EQ(LanguagesOf(module, RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO)), std::set<WORD>{German});
    VersionBlock block(PluginBesideExecutable());
    ASSERT_TRUE(block.Read());

    const VS_FIXEDFILEINFO* fixed = block.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(6, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(4, 0));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(6, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(4, 0));

    ASSERT_NE(block.Translation(), nullptr);
    EXPECT_EQ(block.Translation()[0], German);
    for (const char* name : {"FileVersion", "ProductVersion"}) {
        ASSERT_NE(block.Text(name), nullptr) << name;
        EXPECT_STREQ(block.Text(name), QV_VERSION_TEXT) << name;
    }
}

// The terms the DLL may be used, changed and passed on under: KeePass 1.x's own.
TEST_F(DllImage, VersionResourceNamesTheCopyrightHolderAndTheLicence) {
    VersionBlock block(PluginBesideExecutable());
    ASSERT_TRUE(block.Read());
    ASSERT_NE(block.Text("LegalCopyright"), nullptr);
    EXPECT_STREQ(block.Text("LegalCopyright"),
                 "Copyright (C) 2026 The Quillvane developers. Licensed under the GNU GPL, version 2 or later.");
    ASSERT_NE(block.Text("CompanyName"), nullptr);
    EXPECT_NE(std::string(block.Text("LegalCopyright")).find(block.Text("CompanyName")), std::string::npos)
        << "the holder is not the author KeePass shows";
}

TEST_F(DllImage, StringTableHoldsTheFiftyFiveBuiltInTextsInGerman) {
    ASSERT_EQ(std::size(builtInTexts), 55u);
    for (size_t i = 0; i < std::size(builtInTexts); ++i) {
        const BuiltInText& entry = builtInTexts[i];
        SCOPED_TRACE(entry.number);
        EXPECT_EQ(entry.number, 40000 + i);
        // Strings live in blocks of sixteen, block n holding numbers 16(n-1) to 16n-1.
        LPCSTR block = MAKEINTRESOURCEA(entry.number / 16 + 1);
        EXPECT_EQ(LanguagesOf(module, RT_STRING, block), std::set<WORD>{German});
        EXPECT_NE(FindResourceExA(module, RT_STRING, block, German), nullptr);
        char text[512];
        int length = LoadStringA(module, entry.number, text, sizeof text);
        EXPECT_EQ(std::string(text, length > 0 ? length : 0), entry.text);
        EXPECT_LE(strlen(entry.text), 200u);
    }
}
