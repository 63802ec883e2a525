// Support library the stand-in agent loads on start, so a missing or broken copy shows.
extern "C" __declspec(dllexport) int NasDaemonVersion() {
    return 1;
}
