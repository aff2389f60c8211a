#pragma once
// Viewers' commands to the shell arrive as copy-data blocks sent to the shell's desk windows. The
// filter recognises them, answers the sending viewer at once and queues the command onto the
// controller, so that a viewer waits only for the recognition, never for the command.

#include "platform/desk/desk.h"

class AppController;

// The tag of copy-data between the shell and its viewers, both ways.
inline constexpr kv::desk::Tag kCastCopyDataTag = 0x4B565043;

class ShellCastFilter {
public:
    explicit ShellCastFilter(AppController* app);

    // True (the sender's answer is then 1) for a block tagged for the viewers, longer than one byte,
    // from a viewer process this shell started, whose JSON object names a non-empty "cmd". Anything
    // else is left alone (answered 0).
    bool filterCopyData(const kv::desk::CopyData& data) const;

    // The process's one filter, which the shell's desk windows feed; null when none is installed.
    static ShellCastFilter* installed();
    static void install(ShellCastFilter* filter);
    // Only the installed filter is removed.
    static void remove(ShellCastFilter* filter);

private:
    AppController* m_app;
};
