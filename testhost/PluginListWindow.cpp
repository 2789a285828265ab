// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/PluginListWindow.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "testhost/PluginLoader.h"

namespace {

// An in-memory dialog template; controls are appended in tab order.
class DialogTemplate {
public:
    // Win32 fixes this order: header, menu, class, title and then, because DS_SETFONT is set, the
    // point size and typeface. The control count starts at 0 and grows with each button.
    DialogTemplate(const wchar_t* title, short width, short height) {
        DLGTEMPLATE header{};
        header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        header.cx = width;
        header.cy = height;
        Append(&header, sizeof header);
        AppendWord(0);  // no menu
        AppendWord(0);  // the standard dialog class
        AppendText(title);
        AppendWord(8);
        AppendText(L"MS Shell Dlg");
    }

    void AddButton(WORD id, const wchar_t* text, short x, short y, DWORD style) {
        // Each control must start on a DWORD boundary. With the title "Plugins" the header part
        // takes 18 + 2 + 2 + 16 + 2 + 26 = 66 bytes, so two zero bytes bring the first button to
        // offset 68.
        AlignToDword();
        DLGITEMTEMPLATE item{};
        item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
        item.x = x;
        item.y = y;
        item.cx = 50;
        item.cy = 14;
        item.id = id;
        Append(&item, sizeof item);
        // This value says that a class atom follows instead of a class name.
        AppendWord(0xFFFF);
        AppendWord(0x0080);  // button class atom
        AppendText(text);
        AppendWord(0);  // no creation data
        // The header is looked up afresh because appending may have moved the bytes.
        ++reinterpret_cast<DLGTEMPLATE*>(bytes_.data())->cdit;
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    void Append(const void* data, size_t size) {
        const auto* begin = static_cast<const BYTE*>(data);
        bytes_.insert(bytes_.end(), begin, begin + size);
    }
    void AppendWord(WORD word) { Append(&word, sizeof word); }
    void AppendText(const wchar_t* text) { Append(text, (wcslen(text) + 1) * sizeof(wchar_t)); }
    void AlignToDword() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }

    std::vector<BYTE> bytes_;
};

void AddColumn(HWND list, int index, const char* title, int width) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>(title);
    column.cx = width;
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

void SetCell(HWND list, int row, int column, const std::string& text) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list, column == 0 ? LVM_INSERTITEMA : LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
}

void FillList(HWND dialog, const PluginLoader& loader) {
    RECT area{7, 7, 273, 82};
    MapDialogRect(dialog, &area);
    HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL,
                                area.left, area.top, area.right - area.left, area.bottom - area.top, dialog,
                                reinterpret_cast<HMENU>(PluginListId), GetModuleHandleA(nullptr), nullptr);
    AddColumn(list, 0, "Plugin", 200);
    AddColumn(list, 1, "Version", 70);
    AddColumn(list, 2, "Author", 150);
    int row = 0;
    for (const LoadedPlugin& loaded : loader.Plugins()) {
        SetCell(list, row, 0, loaded.versionInfo.fileDescription);
        SetCell(list, row, 1, loaded.versionInfo.fileVersion);
        SetCell(list, row, 2, loaded.versionInfo.companyName);
        ++row;
    }
}

// The row chosen in the list, the first when none is.
size_t ChosenPlugin(HWND dialog) {
    LRESULT row = SendDlgItemMessageA(dialog, PluginListId, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    return row < 0 ? 0 : static_cast<size_t>(row);
}

INT_PTR CALLBACK PluginListProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* loader = reinterpret_cast<PluginLoader*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            FillList(dialog, *reinterpret_cast<PluginLoader*>(lParam));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case PluginListOptions:
                    loader->SendTo(ChosenPlugin(dialog), MsgShowConfiguration, reinterpret_cast<LPARAM>(dialog));
                    return TRUE;
                case PluginListAbout:
                    loader->SendTo(ChosenPlugin(dialog), MsgShowAbout, reinterpret_cast<LPARAM>(dialog));
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                default: return FALSE;
            }
        case WM_CLOSE:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void ShowPluginList(HWND owner, PluginLoader& loader) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    // Registers the list view class, which must exist before FillList creates the list.
    InitCommonControlsEx(&controls);
    DialogTemplate layout(L"Plugins", 280, 110);
    layout.AddButton(PluginListOptions, L"&Options", 7, 89, BS_PUSHBUTTON);
    layout.AddButton(PluginListAbout, L"&About", 61, 89, BS_PUSHBUTTON);
    layout.AddButton(IDCANCEL, L"&Close", 223, 89, BS_DEFPUSHBUTTON);
    // Returns only after EndDialog, so the local template and the loader reference stay valid
    // while the dialog runs.
    DialogBoxIndirectParamA(GetModuleHandleA(nullptr), layout.Get(), owner, PluginListProcedure,
                            reinterpret_cast<LPARAM>(&loader));
}
