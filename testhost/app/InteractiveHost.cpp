// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/app/InteractiveHost.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <string>

#include "testhost/HostMenu.h"
#include "testhost/PluginLoader.h"
#include "testhost/TestHost.h"
#include "testhost/PluginListWindow.h"

namespace {

const char HostTitle[] = "Quillvane test host";

// OnCommand tests these numbers before it looks for a plug-in command, so a plug-in entry with one
// of the values 100 to 105 would never reach the plug-in.
enum HostCommand : UINT { CommandOpen = 100, CommandSave, CommandClose, CommandLock, CommandExit, CommandPlugins };

constexpr int StatusBarId = 1;
constexpr int ScreenshotWidth = 640;
constexpr int ScreenshotHeight = 400;

class InteractiveHost {
public:
    explicit InteractiveHost(const HostOptions& options)
        : host_(options.settingsPath, options.hostArguments), screenshot_(options.screenshot) {
        host_.SetLanguageName(options.languageName);
        // Texts that arrive before the status bar exists are still recorded by TestHost, but do
        // not show up here.
        host_.onStatusText = [this](const std::string& text) { SetWindowTextA(statusBar_, text.c_str()); };
    }
    // The window's user data and the status callback both hold this object's address, so a copy or
    // a move would leave them pointing at the wrong one.
    InteractiveHost(const InteractiveHost&) = delete;
    InteractiveHost& operator=(const InteractiveHost&) = delete;

    bool Start(const std::string& databasePath, bool locked) {
        if (loader_.LoadProgramFolder(ExecutableFolder()) == 0) return Fail("Skipped: " + loader_.Problem() + ".");
        loader_.Create(&host_);
        if (loader_.Plugins().empty()) return Fail("Not started: " + loader_.Problem() + ".");
        SetUpWindow();
        // Shown before the initialisation, so boxes about the command line have their owner on screen.
        loader_.Initialise();
        if (!databasePath.empty()) OpenDatabase(databasePath, locked);
        if (screenshot_) StartScreenshot();
        return true;
    }

    void RunMessageLoop() {
        MSG message;
        // GetMessageA gives 0 for WM_QUIT and -1 for an error, and either one ends the loop.
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    // Returns false when the plug-in kept a host object.
    bool Stop() {
        // The counts below are read only after this, so that whatever the plug-in releases during
        // its shutdown is not held against it.
        loader_.Shutdown();
        for (const std::string& fault : loader_.ContractFaults())
            fprintf(stderr, "QuillvaneHost: contract broken: %s\n", fault.c_str());
        // The window outlives this object inside TestHost: give it its own procedure back.
        if (baseProcedure_) {
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(baseProcedure_));
            SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        }
        if (loader_.ContractFaults().empty() && host_.LiveObjects() == 0 && host_.OutsideReferences() == 0)
            return true;
        fprintf(stderr, "QuillvaneHost: the plug-in kept %d host objects and %lu host API references\n",
                host_.LiveObjects(), static_cast<unsigned long>(host_.OutsideReferences()));
        return false;
    }

private:
    bool Fail(const std::string& problem) {
        fprintf(stderr, "QuillvaneHost: %s\n", problem.c_str());
        // A script taking screenshots has nobody to answer a box.
        if (!screenshot_) MessageBoxA(nullptr, problem.c_str(), HostTitle, MB_OK | MB_ICONERROR);
        return false;
    }

    // Asks whether the host has a path, which is not the same as loader_.DatabaseOpen(). The File
    // menu tells a locked workspace from a closed database by using both.
    bool DatabaseOpen() { return host_.GetDatabasePath()[0] != '\0'; }

    // TestHost's main window is the one the plug-in owns its boxes and dialog
    // by; it gets a menu, a status bar and this object's window procedure.
    void SetUpWindow() {
        window_ = host_.GetMainWindowHandle();
        // Has to be set before the procedure is exchanged, because WindowProcedure finds this
        // object through it.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The old procedure is kept for two uses: Handle passes on what it does not treat, and
        // Stop puts it back.
        baseProcedure_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InteractiveHost::WindowProcedure)));
        // From here on the menu belongs to the window and is destroyed with it, its popups
        // included.
        SetMenu(window_, MakeMenuBar());
        // The status bar's window class has to be registered before a window of it can be created.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        // Position and size are left at zero because a status bar places itself along the bottom
        // edge of its parent on WM_SIZE.
        statusBar_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                     window_, reinterpret_cast<HMENU>(StatusBarId), GetModuleHandleA(nullptr), nullptr);
        // A fixed place and size make the captured picture the same from run to run. SWP_NOZORDER
        // makes the null window argument count for nothing.
        if (screenshot_) SetWindowPos(window_, nullptr, 0, 0, ScreenshotWidth, ScreenshotHeight, SWP_NOZORDER);
        ShowDatabaseInTitle();
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);
    }

    // Both popup handles are kept, since OnMenuAboutToOpen tells the menus apart by comparing
    // handles.
    HMENU MakeMenuBar() {
        fileMenu_ = CreatePopupMenu();
        AppendMenuA(fileMenu_, MF_STRING, CommandOpen, "&Open database...");
        AppendMenuA(fileMenu_, MF_STRING, CommandSave, "&Save");
        AppendMenuA(fileMenu_, MF_STRING, CommandClose, "&Close");
        AppendMenuA(fileMenu_, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(fileMenu_, MF_STRING, CommandLock, "&Lock Workspace");
        AppendMenuA(fileMenu_, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(fileMenu_, MF_STRING, CommandExit, "E&xit");
        // Filled from the plug-in's table each time it opens.
        toolsMenu_ = CreatePopupMenu();
        HMENU bar = CreateMenu();
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu_), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(toolsMenu_), "&Tools");
        return bar;
    }

    void ShowDatabaseInTitle() {
        std::string title = DatabaseOpen() ? std::string(host_.GetDatabasePath()) + " - " + HostTitle : HostTitle;
        SetWindowTextA(window_, title.c_str());
        // The client area names the open database as well, so it has to be painted again along
        // with the title.
        InvalidateRect(window_, nullptr, TRUE);
    }

    void OpenDatabase(const std::string& path, bool locked = false) {
        loader_.OpenDatabase(path, locked);
        ShowDatabaseInTitle();
    }

    // Locking closes the database for the plug-in (52); unlocking opens it again (53).
    void ToggleLock() {
        if (loader_.WorkspaceLocked()) loader_.UnlockWorkspace();
        else loader_.LockWorkspace();
    }

    void ChooseAndOpenDatabase() {
        // The buffer must start with a null character, or the dialog would take its content for a
        // preselected file name.
        char path[MAX_PATH] = "";
        OPENFILENAMEA open{};
        open.lStructSize = sizeof open;
        open.hwndOwner = window_;
        // Pairs of label and pattern, each ended by a null character. The literal's own terminator
        // adds the second null that closes the list.
        open.lpstrFilter = "KeePass databases (*.kdb)\0*.kdb\0All files (*.*)\0*.*\0";
        open.lpstrFile = path;
        open.nMaxFile = sizeof path;
        open.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        // Cancelling returns zero, and the database that was open stays as it is.
        if (GetOpenFileNameA(&open)) OpenDatabase(path);
    }

    // The host writes nothing: it only tells the plug-in, as KeePass does after writing the file.
    void SaveDatabase() {
        // A copy of its own keeps the pointer in the message valid for the whole call, even if the
        // host's path should change meanwhile.
        std::string path = host_.GetDatabasePath();
        if (loader_.DatabaseOpen()) loader_.Send(MsgDatabaseSaved, reinterpret_cast<LPARAM>(path.c_str()));
    }

    void CloseDatabase() {
        loader_.CloseDatabase();
        ShowDatabaseInTitle();
    }

    // The database is closed in the shutdown, after 8 and 12, as KeePass does.
    void Exit() { PostQuitMessage(0); }

    void OnCommand(UINT commandId) {
        switch (commandId) {
            case CommandOpen: ChooseAndOpenDatabase(); break;
            case CommandSave: SaveDatabase(); break;
            case CommandClose: CloseDatabase(); break;
            case CommandLock: ToggleLock(); break;
            case CommandPlugins: ShowPluginList(window_, loader_); break;
            case CommandExit: Exit(); break;
            default:
                loader_.ChooseCommand(commandId);
                break;
        }
    }

    // The plug-in changes its flags and states in place: the menus show them as they are now.
    void OnMenuAboutToOpen(HMENU menu) {
        if (menu == fileMenu_) {
            UINT withDatabase = DatabaseOpen() ? MF_ENABLED : MF_GRAYED;
            UINT unlocked = loader_.DatabaseOpen() ? MF_ENABLED : MF_GRAYED;
            EnableMenuItem(fileMenu_, CommandSave, MF_BYCOMMAND | unlocked);
            EnableMenuItem(fileMenu_, CommandClose, MF_BYCOMMAND | withDatabase);
            ModifyMenuA(fileMenu_, CommandLock, MF_BYCOMMAND | MF_STRING | withDatabase, CommandLock,
                        loader_.WorkspaceLocked() ? "&Unlock Workspace" : "&Lock Workspace");
        } else if (menu == toolsMenu_) {
            ClearMenu(toolsMenu_);
            for (size_t plugin = 0; plugin < loader_.Plugins().size(); ++plugin)
                AppendPluginEntries(toolsMenu_, loader_.MenuItems(plugin), loader_.MenuItemCount(plugin));
            AppendMenuA(toolsMenu_, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(toolsMenu_, MF_STRING, CommandPlugins, "&Plugins...");
            // The first entry of Tools is the plug-in's submenu: a Right key opens it.
            if (screenshot_ && !screenshotMenuOpened_) PostMessageA(window_, WM_KEYDOWN, VK_RIGHT, 0);
        } else if (screenshot_) {
            screenshotMenuOpened_ = true;
            // The highlight goes to the first entry that can be chosen, where greyed text stays readable.
            if (GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED) PostMessageA(window_, WM_KEYDOWN, VK_DOWN, 0);
        }
    }

    // Once the menu loop has nothing left to draw, the submenu is on screen.
    void OnMenuIdle() {
        // The menu loop goes idle many times, also while only Tools is open, but the line must
        // come once and not before the submenu.
        if (!screenshotMenuOpened_ || screenshotAnnounced_) return;
        screenshotAnnounced_ = true;
        puts("screenshot: the plug-in's submenu is open");
        // A script reads this through a pipe, where the line would otherwise sit in the buffer
        // while the script waits for it.
        fflush(stdout);
    }

    void PaintClientArea() {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        RECT area;
        GetClientRect(window_, &area);
        RECT status;
        GetWindowRect(statusBar_, &status);
        // Keeps the fill and the text off the status bar. With a client height of 340 and a bar of
        // 22, the area ends at 318.
        area.bottom -= status.bottom - status.top;
        FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
        std::string hint = DatabaseOpen()
                               ? std::string("Open database:\n") + host_.GetDatabasePath() +
                                     "\n\nFile > Save tells the plug-in that the database was saved."
                               : "No database is open: File > Open database... opens one.";
        hint += "\nThe plug-in's menu is under Tools.";
        // Negative amounts shrink the rectangle, here by 16 pixels on each side.
        InflateRect(&area, -16, -16);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        // DT_NOPREFIX draws an ampersand in a path as it is instead of underlining the next
        // letter.
        DrawTextA(dc, hint.c_str(), -1, &area, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
        // The device context must not keep a font selected by this method. The stock font itself
        // needs no deleting.
        SelectObject(dc, oldFont);
        EndPaint(window_, &paint);
    }

    // A case that returns has dealt with the message fully, and one that breaks leaves it to the
    // window's former procedure.
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_COMMAND:
                OnCommand(LOWORD(wParam));
                return 0;
            case WM_INITMENUPOPUP:
                OnMenuAboutToOpen(reinterpret_cast<HMENU>(wParam));
                return 0;
            case WM_ENTERIDLE:
                if (wParam == MSGF_MENU) OnMenuIdle();
                return 0;
            case WM_SIZE:
                // The bar fits itself to the parent's new size and needs no measurements passed
                // along.
                SendMessageA(statusBar_, WM_SIZE, 0, 0);
                InvalidateRect(window_, nullptr, TRUE);
                return 0;
            case WM_PAINT:
                PaintClientArea();
                return 0;
            case WM_ERASEBKGND:
                return 1;  // WM_PAINT fills the whole client area
            case WM_SETCURSOR:
                // Over the frame the former procedure goes on choosing the cursor, so the resizing
                // arrows still appear.
                if (LOWORD(lParam) != HTCLIENT) break;
                SetCursor(LoadCursor(nullptr, IDC_ARROW));
                return TRUE;
            case WM_CLOSE:
                // An open menu runs a message loop of its own, which has to end before the outer
                // loop can. The default handling of WM_CLOSE would destroy the window, but the
                // plug-in may still need it during the shutdown, so only a quit message is posted.
                EndMenu();
                Exit();
                return 0;
            default:
                break;
        }
        return CallWindowProcA(baseProcedure_, window_, message, wParam, lParam);
    }

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<InteractiveHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (!self) return DefWindowProcA(window, message, wParam, lParam);
        return self->Handle(message, wParam, lParam);
    }

    // Tools opens as Alt+T would open it; its first entry then opens on a Right key.
    void StartScreenshot() {
        // The thread gets the window handle and not this object, and it posts its message, so the
        // closing itself happens on the window's own thread.
        CreateThread(nullptr, 0, &InteractiveHost::CloseAtEndOfInput, window_, 0, nullptr);
        // Posted and not sent: sending would enter the menu loop here and keep Start from
        // returning.
        PostMessageA(window_, WM_SYSCOMMAND, SC_KEYMENU, 't');
    }

    static DWORD WINAPI CloseAtEndOfInput(void* window) {
        char buffer[256];
        DWORD read = 0;
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        // What is read does not matter. A closed pipe makes ReadFile fail and an ended file gives
        // zero bytes, and both count as the end.
        while (ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        }
        PostMessageA(static_cast<HWND>(window), WM_CLOSE, 0, 0);
        return 0;
    }

    // Members are destroyed in reverse order, so the loader goes before the host whose address it
    // was given.
    TestHost host_;
    PluginLoader loader_;
    bool screenshot_;
    HWND window_ = nullptr;
    HWND statusBar_ = nullptr;
    HMENU fileMenu_ = nullptr;
    HMENU toolsMenu_ = nullptr;
    WNDPROC baseProcedure_ = nullptr;
    bool screenshotMenuOpened_ = false;
    bool screenshotAnnounced_ = false;
};

}  // namespace

int RunInteractiveHost(const HostOptions& options) {
    InteractiveHost host(options);
    bool started = host.Start(options.databasePath, options.lockAtStart);
    if (started) host.RunMessageLoop();
    // Called after a failed start too, so that a plug-in that was loaded is still shut down.
    bool clean = host.Stop();
    return started && clean ? 0 : 1;
}
