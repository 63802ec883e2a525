// Starts and ends at once: staged under another program's name where that program must fail,
// and the benchmarks' baseline of a program that does nothing.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return 0;
}
