// The baseline: a GUI program that starts, does nothing and exits, linked like the stopper.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return 0;
}
