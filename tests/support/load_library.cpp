// A program that leaves the DLL search as it is: loads every DLL in its own folder by its bare
// name, as a program asks for a system DLL, and exits with the number that loaded.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(GetModuleFileNameW(nullptr, folder.data(), MAX_PATH));
    folder.resize(folder.find_last_of(L'\\') + 1);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*.dll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int loaded = 0;
    do {
        if (LoadLibraryW(found.cFileName)) ++loaded;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return loaded;
}
