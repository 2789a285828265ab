// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/HostMenu.h"

#include <vector>

namespace {

UINT GreyedFlag(const PluginMenuItem& item) {
    return (item.flags & MenuGreyed) ? MF_GRAYED : MF_ENABLED;
}

UINT CheckFlag(const PluginMenuItem& item) {
    return (item.flags & MenuCheckBox) && item.state ? MF_CHECKED : MF_UNCHECKED;
}

}  // namespace

void AppendPluginEntries(HMENU menu, const PluginMenuItem* items, DWORD count) {
    // The innermost open submenu is last; an unmatched end entry never closes `menu` itself.
    std::vector<HMENU> open{menu};
    // For the entries start A, x, end, y, the item x lands in A's submenu and y in `menu` again.
    for (DWORD entry = 0; entry < count; ++entry) {
        const PluginMenuItem& item = items[entry];
        if (item.flags & MenuSubmenuEnd) {
            if (open.size() > 1) open.pop_back();
            continue;
        }
        const char* text = item.text ? item.text : "";
        // Tested before the empty text, so a submenu without a title still opens and its end entry
        // finds its match.
        if (item.flags & MenuSubmenuStart) {
            HMENU submenu = CreatePopupMenu();
            AppendMenuA(open.back(), MF_POPUP | GreyedFlag(item), reinterpret_cast<UINT_PTR>(submenu), text);
            open.push_back(submenu);
        } else if (*text == '\0') {
            AppendMenuA(open.back(), MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(open.back(), MF_STRING | GreyedFlag(item) | CheckFlag(item), item.commandId, text);
        }
    }
}

void ClearMenu(HMENU menu) {
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
}

bool IsPluginCommand(const PluginMenuItem* items, DWORD count, UINT commandId) {
    for (DWORD entry = 0; entry < count; ++entry)
        if (items[entry].commandId == commandId) return true;
    return false;
}
