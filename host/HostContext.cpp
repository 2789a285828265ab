/*
 * Keeps the one shared context, zeroed on first use except its caption.
 */
#include "host/HostContext.h"

HostContext& GetHostContext() {
    static HostContext context = [] {
        HostContext initial{};
        initial.caption = "Quillvane Plugin";
        return initial;
    }();
    return context;
}
