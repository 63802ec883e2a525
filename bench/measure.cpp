// Times the stopper from its launch until the agent process is gone, against launching a
// program that does nothing until it has exited, alternating the two in one run.
// Usage: bench_measure <anhalten.exe> <nothing.exe> <agent stage folder> [runs]
#include "MyFunctions.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Child {
    PROCESS_INFORMATION pi{};
    explicit Child(const std::wstring& exe, const std::wstring& dir = L"") {
        STARTUPINFOW si{sizeof si};
        std::wstring cmd = L"\"" + exe + L"\"";
        if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            dir.empty() ? nullptr : dir.c_str(), &si, &pi))
            pi = {};
    }
    ~Child() {
        if (!pi.hProcess) return;
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    bool Started() const { return pi.hProcess != nullptr; }
    bool Ends(DWORD ms) const { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
};

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds from the stopper's launch until the agent has ended; negative on failure.
double TimeStop(const std::wstring& stopper, const std::wstring& agentFolder) {
    Child agent(agentFolder + L"\\REDodovevar.exe", agentFolder);
    if (!agent.Started()) return -1;
    // The agent counts as running once the stopper could find it.
    for (int i = 0; GetProcessIdByName(L"REDodovevar.exe") != agent.pi.dwProcessId; ++i) {
        if (i == 500 || agent.Ends(0)) return -1;
        Sleep(10);
    }
    Sleep(100);  // let the agent settle, so its start-up does not share the clock
    const double start = Now();
    Child run(stopper);
    if (!run.Started() || !agent.Ends(5000)) return -1;
    const double elapsed = Now() - start;
    run.Ends(5000);
    return elapsed;
}

double TimeNothing(const std::wstring& nothing) {
    const double start = Now();
    Child run(nothing);
    if (!run.Started() || !run.Ends(5000)) return -1;
    return Now() - start;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Row(const char* what, const std::vector<double>& v) {
    std::printf("%-34s %5zu %10.1f %8.1f %8.1f\n", what, v.size(), Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_measure anhalten.exe nothing.exe agent-stage [runs]\n");
        return 2;
    }
    const std::wstring stopper = argv[1], nothing = argv[2], stage = argv[3];
    const int runs = argc > 4 ? std::max(7, _wtoi(argv[4])) : 9;

    // The agent writes a log beside itself, so it runs from a copy.
    const fs::path agentFolder = fs::temp_directory_path() / "tidewake-bench";
    fs::create_directories(agentFolder);
    for (const wchar_t* f : {L"REDodovevar.exe", L"nasdmn.dll", L"nasexo.dll", L"nasexo.ini"})
        fs::copy_file(fs::path(stage) / f, agentFolder / f, fs::copy_options::overwrite_existing);

    // One unrecorded round of each, so neither pays for a cold file cache.
    TimeStop(stopper, agentFolder.wstring());
    TimeNothing(nothing);

    std::vector<double> stops, nothings;
    for (int i = 0; i < runs; ++i) {
        const double s = TimeStop(stopper, agentFolder.wstring());
        const double n = TimeNothing(nothing);
        if (s < 0 || n < 0) {
            std::fprintf(stderr, "run %d failed: %s\n", i + 1,
                         s < 0 ? "the agent was not ended" : "the do-nothing program hung");
            return 1;
        }
        stops.push_back(s);
        nothings.push_back(n);
    }
    std::error_code ec;
    fs::remove_all(agentFolder, ec);

    const double ratio = Median(stops) / Median(nothings);
    // "Far below" the controller's 250 ms look-again: at most half of it.
    const double limit = 125;
    std::printf("%-34s %5s %10s %8s %8s\n", "", "runs", "median ms", "min ms", "max ms");
    Row("anhalten.exe until the agent ended", stops);
    Row("do-nothing program until it ended", nothings);
    std::printf("ratio of medians: %.2f (target at most 1.20): %s\n", ratio,
                ratio <= 1.2 ? "met" : "MISSED");
    std::printf("stopper median %.1f ms (target under %.0f ms, far below 250 ms): %s\n",
                Median(stops), limit, Median(stops) < limit ? "met" : "MISSED");
    return 0;
}
