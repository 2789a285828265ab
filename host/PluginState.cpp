/*
 * Builds the one shared state record on first use, zeroed except its caption.
 */
#include "host/PluginState.h"

PluginState& GetState() {
    static PluginState state = [] {
        PluginState initial{};
        initial.caption = "Quillvane Plugin";
        return initial;
    }();
    return state;
}
