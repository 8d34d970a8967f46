#pragma once

#include <cstddef>

// One entry of an event table: a control's command and its handler.
template <class Dialog>
struct CommandEntry {
    int id;
    void (Dialog::*handler)();
};

template <class Dialog, std::size_t N>
bool RouteCommand(Dialog& dialog, const CommandEntry<Dialog> (&table)[N], int id) {
    for (const CommandEntry<Dialog>& entry : table) {
        if (entry.id == id) {
            (dialog.*entry.handler)();
            return true;
        }
    }
    return false;
}
