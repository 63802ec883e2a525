// Support library the stand-in agent loads on start, so a missing or broken copy shows.
extern "C" __declspec(dllexport) const wchar_t* NasExoGreeting() {
    return L"nasexo ready";
}
