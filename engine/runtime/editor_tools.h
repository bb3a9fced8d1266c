// The editor tools: the engine's debug drawing, its queue of timed debug primitives, the modal
// message screen and the error box. Only the queue's frame step, the memory summary line and
// the script class exist yet.
#pragma once

class CEditorTools {
  public:
    // Ages the queued debug drawing by one frame; nothing is queued until debug drawing exists.
    void processQueuedRenderCalls();
    // The memory summary line; `out` holds at least 64 characters.
    void getMemUsageInfo(char* out);
    static void initClass();
};

extern CEditorTools* gEd;
