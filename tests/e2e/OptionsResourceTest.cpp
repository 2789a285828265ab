// SPDX-License-Identifier: GPL-2.0-or-later
// Dialog resource 1000 as the DLL carries it: the extended template's header
// and its twenty controls, byte for byte, in the order of the tab stops.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "testhost/PluginLoader.h"

namespace {

// Windows packs the sublanguage above ten bits of primary language, so this is (1 << 10) | 7 =
// 1031, the number quoted in the failure message in SetUp.
const WORD German = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);

// The predefined classes as a template names them by atom.
constexpr WORD ButtonClass = 0x0080;
constexpr WORD EditClass = 0x0081;
constexpr WORD StaticClass = 0x0082;
constexpr WORD ListBoxClass = 0x0083;

// A name or an ordinal, as template fields hold them.
struct NameOrOrdinal {
    WORD ordinal = 0;  // 0: a name
    std::string name;
};

// Members stand in the order in which ParseTemplate reads them. The strings are copies, so a
// parsed control does not point into the resource.
struct TemplateControl {
    DWORD helpId, exStyle, style;
    short x, y, cx, cy;
    DWORD id;
    NameOrOrdinal windowClass, title;
    // Length of the creation data that follows the control. Only the count is kept; the bytes
    // themselves are skipped.
    WORD extraBytes;
};

struct DialogTemplate {
    WORD version, signature;
    DWORD helpId, exStyle, style;
    WORD count;
    short x, y, cx, cy;
    NameOrOrdinal menu, windowClass;
    std::string title;
    WORD pointSize, weight;
    BYTE italic, charset;
    std::string typeface;
    std::vector<TemplateControl> controls;
    // Stays false until ParseTemplate has finished without reading beyond the resource. The other
    // members mean something only when it is true.
    bool complete = false;
};

// Reads the DLGTEMPLATEEX layout: words, then double-word aligned controls.
class TemplateReader {
public:
    // Borrows the bytes without copying them, so the resource must stay mapped while the reader is
    // in use.
    TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}

    template <class T>
    T Read() {
        // A value that does not fit in the remaining bytes comes back as zero, but the offset
        // still moves on. Since nothing moves it back, one short read keeps Overran true for good,
        // and callers can check once at the end. memcpy also allows for values at unaligned
        // offsets.
        T value{};
        if (offset_ + sizeof(T) <= size_) memcpy(&value, data_ + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }
    std::string ReadText() {
        std::string text;
        // Beyond the end Read gives zero, which ends the loop like a real terminator. Each 16-bit
        // character is narrowed to its low byte, which is enough for the ASCII texts expected
        // here.
        for (WORD c = Read<WORD>(); c != 0 && offset_ <= size_; c = Read<WORD>()) text += static_cast<char>(c);
        return text;
    }
    NameOrOrdinal ReadNameOrOrdinal() {
        NameOrOrdinal field;
        // Peeks at the two bytes before consuming anything. FF FF 80 00 gives ordinal 0x0080, the
        // button class, while a lone 00 00 goes to ReadText and gives ordinal 0 with an empty
        // name, which is how an absent menu or class appears.
        if (offset_ + 2 <= size_ && data_[offset_] == 0xFF && data_[offset_ + 1] == 0xFF) {
            Read<WORD>();
            field.ordinal = Read<WORD>();
        } else {
            field.name = ReadText();
        }
        return field;
    }
    // Rounds up to a multiple of four, counted from the start of the resource: 33 becomes 36, and
    // 36 stays.
    void AlignToDword() { offset_ = (offset_ + 3) & ~size_t{3}; }
    void Skip(size_t bytes) { offset_ += bytes; }
    // Ending exactly at the size is fine; only going past it counts.
    bool Overran() const { return offset_ > size_; }

private:
    const BYTE* data_;
    size_t size_;
    size_t offset_ = 0;
};

// Walks the layout strictly front to back. The fields have no offsets of their own, because names
// and texts vary in length, so leaving out or reordering one read would shift everything after it.
DialogTemplate ParseTemplate(const BYTE* data, size_t size) {
    TemplateReader reader(data, size);
    DialogTemplate dialog;
    dialog.version = reader.Read<WORD>();
    dialog.signature = reader.Read<WORD>();
    dialog.helpId = reader.Read<DWORD>();
    dialog.exStyle = reader.Read<DWORD>();
    dialog.style = reader.Read<DWORD>();
    dialog.count = reader.Read<WORD>();
    dialog.x = reader.Read<short>();
    dialog.y = reader.Read<short>();
    dialog.cx = reader.Read<short>();
    dialog.cy = reader.Read<short>();
    dialog.menu = reader.ReadNameOrOrdinal();
    dialog.windowClass = reader.ReadNameOrOrdinal();
    dialog.title = reader.ReadText();
    // The layout has these font fields only when the dialog style asks for a font. They are read
    // unconditionally, so this parser suits templates that carry one.
    dialog.pointSize = reader.Read<WORD>();
    dialog.weight = reader.Read<WORD>();
    dialog.italic = reader.Read<BYTE>();
    dialog.charset = reader.Read<BYTE>();
    dialog.typeface = reader.ReadText();
    // The overrun check keeps a wrong count from producing thousands of zero-filled controls. The
    // control during which the data ran out is still added, but complete then stays false.
    for (WORD i = 0; i < dialog.count && !reader.Overran(); ++i) {
        reader.AlignToDword();
        TemplateControl control;
        control.helpId = reader.Read<DWORD>();
        control.exStyle = reader.Read<DWORD>();
        control.style = reader.Read<DWORD>();
        control.x = reader.Read<short>();
        control.y = reader.Read<short>();
        control.cx = reader.Read<short>();
        control.cy = reader.Read<short>();
        control.id = reader.Read<DWORD>();
        control.windowClass = reader.ReadNameOrOrdinal();
        control.title = reader.ReadNameOrOrdinal();
        control.extraBytes = reader.Read<WORD>();
        // The skip may leave the offset unaligned; the next round aligns it before reading.
        reader.Skip(control.extraBytes);
        dialog.controls.push_back(control);
    }
    dialog.complete = !reader.Overran();
    return dialog;
}

// Holds the fields that differ between controls. The extended style, help id and extra bytes are
// zero throughout, so the test checks them without a column here.
struct ExpectedControl {
    DWORD id;
    WORD windowClass;
    const char* text;
    DWORD style;
    short x, y, cx, cy;
};

// In the template's order, which is the tab order.
const ExpectedControl expectedControls[] = {
    {1002, EditClass, "", 0x50810080, 3, 12, 272, 12},
    {1003, ButtonClass, "...", 0x50010000, 277, 12, 14, 11},
    {1004, ListBoxClass, "", 0x50A10141, 3, 36, 234, 85},
    {1005, ButtonClass, "&Add", 0x50010000, 241, 36, 50, 15},
    {1006, ButtonClass, "&Remove", 0x50010000, 241, 54, 50, 15},
    {1013, EditClass, "", 0x50812082, 221, 124, 16, 12},
    {1019, StaticClass, "Name Prefix for backups on Open", 0x50020000, 3, 142, 127, 18},
    {1017, EditClass, "", 0x50810080, 135, 142, 102, 12},
    {1020, StaticClass, "Name Prefix for backups on Save", 0x50020000, 3, 166, 127, 18},
    {1018, EditClass, "", 0x50810080, 135, 166, 102, 12},
    {1011, EditClass, "", 0x58810080, 7, 200, 264, 12},
    {1007, ButtonClass, "&OK", 0x50010001, 189, 229, 50, 15},
    {1008, ButtonClass, "&Cancel", 0x50010000, 241, 229, 50, 15},
    {1014, ButtonClass, "...", 0x50010000, 273, 200, 14, 11},
    {1015, ButtonClass, "Show Window", 0x50010003, 7, 214, 208, 9},
    {1001, StaticClass, "Destination", 0x50000000, 5, 3, 268, 9},
    {1016, ButtonClass, "", 0x50000007, 3, 188, 288, 37},
    {1009, StaticClass, "A backup of the DB will be created in the following directories:", 0x50000000, 5, 27, 232, 9},
    {1012, StaticClass, "Number of backups to keep:", 0x50000002, 73, 124, 146, 9},
    {1010, ButtonClass, "Additional program to be launched for each backup file created", 0x50010003, 7, 188, 280, 9},
};

class OptionsResource : public ::testing::Test {
protected:
    // Mapping the DLL as a data file runs none of its code and loads none of its imports, so these
    // tests look at the resource alone. A failed assertion here skips the test body, so the tests
    // can rely on a fully parsed dialog.
    void SetUp() override {
        module = LoadLibraryExA(PluginBesideExecutable().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        HRSRC found = FindResourceExA(module, RT_DIALOG, MAKEINTRESOURCEA(1000), German);
        ASSERT_NE(found, nullptr) << "no dialog 1000 in language 1031";
        HGLOBAL loaded = LoadResource(module, found);
        ASSERT_NE(loaded, nullptr);
        dialog = ParseTemplate(static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(module, found));
        ASSERT_TRUE(dialog.complete) << "the template ends before its last control";
    }
    void TearDown() override {
        // Google Test calls TearDown even after a failed SetUp, so the module may still be null.
        if (module) FreeLibrary(module);
    }

    HMODULE module = nullptr;
    DialogTemplate dialog{};
};

}  // namespace

// Version 1 with signature 0xFFFF marks the extended layout; a plain template would begin with its
// style instead. Ordinal 0 together with an empty name means that neither a menu nor a window
// class is given.
TEST_F(OptionsResource, IsAnExtendedTemplateWithTheDialogsFrame) {
    EXPECT_EQ(dialog.version, 1);
    EXPECT_EQ(dialog.signature, 0xFFFF);
    EXPECT_EQ(dialog.helpId, 0u);
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.style, 0x90C00040u);
    EXPECT_EQ(dialog.x, 6);
    EXPECT_EQ(dialog.y, 5);
    EXPECT_EQ(dialog.cx, 294);
    EXPECT_EQ(dialog.cy, 247);
    EXPECT_EQ(dialog.menu.ordinal, 0);
    EXPECT_EQ(dialog.menu.name, "");
    EXPECT_EQ(dialog.windowClass.ordinal, 0);
    EXPECT_EQ(dialog.windowClass.name, "");
    EXPECT_EQ(dialog.title, "Quillvane Options");
}

TEST_F(OptionsResource, UsesMsSansSerifAtEightPointsPlain) {
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.weight, 0);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, 0);
    EXPECT_EQ(dialog.typeface, "MS Sans Serif");
}

TEST_F(OptionsResource, HoldsTheTwentyControlsInTabOrderWithTheirIdsClassesTextsStylesAndPlaces) {
    // Both sizes are asserted before the loop, which indexes the parsed controls by the expected
    // rows. The first is the count the header claims, the second the number actually read.
    ASSERT_EQ(dialog.count, std::size(expectedControls));
    ASSERT_EQ(dialog.controls.size(), std::size(expectedControls));
    for (size_t i = 0; i < std::size(expectedControls); ++i) {
        const ExpectedControl& expected = expectedControls[i];
        const TemplateControl& control = dialog.controls[i];
        SCOPED_TRACE("control #" + std::to_string(i + 1) + ", id " + std::to_string(expected.id));
        EXPECT_EQ(control.id, expected.id);
        EXPECT_EQ(control.windowClass.ordinal, expected.windowClass);
        // Ordinal 0 shows that the title is literal text; a title given as a resource number would
        // also leave the name empty and could pass for an empty text.
        EXPECT_EQ(control.title.ordinal, 0);
        EXPECT_EQ(control.title.name, expected.text);
        EXPECT_EQ(control.style, expected.style);
        EXPECT_EQ(control.exStyle, 0u);
        EXPECT_EQ(control.helpId, 0u);
        EXPECT_EQ(control.x, expected.x);
        EXPECT_EQ(control.y, expected.y);
        EXPECT_EQ(control.cx, expected.cx);
        EXPECT_EQ(control.cy, expected.cy);
        EXPECT_EQ(control.extraBytes, 0);
    }
}
