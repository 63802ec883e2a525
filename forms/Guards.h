// Owners for Win32 handles, so that every handle is released on every path. Free of the forms
// library: the stopper uses it too.
#pragma once

#include <windows.h>

#include <memory>

// A kernel handle closed with CloseHandle when it goes.
struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;
