// Tells the window when the agent it was shown ends, whoever ended it: the wait runs on the
// system's thread pool and posts a message, so the window is told from its own message loop.
#pragma once

#include <windows.h>

#include "Guards.h"

class AgentWatch {
public:
    AgentWatch(HWND window, UINT message) : window_(window), message_(message) {}
    // No message is posted once it has gone.
    ~AgentWatch() { Watch(nullptr); }
    AgentWatch(const AgentWatch&) = delete;
    AgentWatch& operator=(const AgentWatch&) = delete;

    // Watches this process from now on instead of the last one; none for an empty handle.
    void Watch(UniqueHandle process);

private:
    static void CALLBACK Ended(void* self, BOOLEAN timedOut);
    HWND window_;
    UINT message_;
    UniqueHandle process_;
    HANDLE wait_ = nullptr;
};
