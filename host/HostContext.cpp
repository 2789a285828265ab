// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/HostContext.h"

HostContext& GetHostContext() {
    static HostContext context = [] {
        HostContext initial{};
        initial.caption = "Quillvane Plugin";
        return initial;
    }();
    return context;
}
