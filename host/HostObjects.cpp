// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/HostObjects.h"

#include "host/HostContext.h"

namespace {

template <class T>
HostRef<T> CreateFromHost(REFCLSID clsid, REFIID iid) {
    HostRef<T> object;
    // The HRESULT is dropped: a holder still null is the sign of failure. T must be the interface
    // that iid names, as Put hands out an untyped pointer.
    if (IKpHostApi* host = GetHostContext().hostApi) host->CreateInstance(clsid, iid, object.Put());
    return object;
}

template <class T>
HostRef<T> QueryFromHost(REFCLSID clsid, REFIID iid) {
    HostRef<T> object;
    if (IKpHostApi* host = GetHostContext().hostApi) host->QueryInstance(clsid, iid, object.Put());
    return object;
}

}  // namespace

HostRef<IKpConfigStore> OpenConfigForReading() {
    return CreateFromHost<IKpConfigStore>(CLSID_KpConfigRead, IID_IKpConfigStore);
}

HostRef<IKpConfigStore> OpenConfigForWriting() {
    return CreateFromHost<IKpConfigStore>(CLSID_KpConfigWrite, IID_IKpConfigStore);
}

HostRef<IKpCommandLineArgs> OpenCommandLine() {
    return QueryFromHost<IKpCommandLineArgs>(CLSID_KpCommandLineArgs, IID_IKpCommandLineArgs);
}

HostRef<IKpPathUtilities> OpenPathUtilities() {
    return QueryFromHost<IKpPathUtilities>(CLSID_KpPathUtilities, IID_IKpPathUtilities);
}

HWND HostMainWindow() {
    IKpHostApi* host = GetHostContext().hostApi;
    return host ? host->GetMainWindowHandle() : nullptr;
}

const char* HostDatabasePath() {
    IKpHostApi* host = GetHostContext().hostApi;
    const char* path = host ? host->GetDatabasePath() : nullptr;
    return path ? path : "";
}

void ShowStatusText(const char* text) {
    if (IKpHostApi* host = GetHostContext().hostApi) host->SetStatusText(text);
}
