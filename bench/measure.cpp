// Whole-process figures, each against a baseline measured in the same run with the runs of the
// two alternating: the controller's start-up and peak memory against a program that shows one
// window, the stopper until the agent is gone against a program that does nothing, and the
// size and imported DLLs of both programs; and, with the bench playing the LinkStation on
// 127.0.0.1, how soon a boot wait ends once the disk answers and how quickly the window answers
// while a probe hangs. Prints one table with met or MISSED per target.
// Usage: bench_measure <dist folder> <agent stage folder> [runs]
// The baselines bench_window.exe and bench_nothing.exe are taken from this program's folder.
#include "Loopback.h"
#include "MyFunctions.h"
#include "PeImports.h"
#include "Process.h"
#include "Toolkit.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kPositionKey[] = L"Software\\TidewakeRemote";

using support::Process;

// Whether the process ends within the time.
bool Ends(const Process& p, DWORD ms) {
    return p.Wait(ms) != STILL_ACTIVE;
}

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
    Process agent(agentFolder + L"\\REDodovevar.exe", agentFolder);
    if (!agent.Id()) return -1;
    // The agent counts as running once the stopper could find it.
    for (int i = 0; GetProcessIdByName(L"REDodovevar.exe") != agent.Id(); ++i) {
        if (i == 500 || Ends(agent, 0)) return -1;
        Sleep(10);
    }
    Sleep(100);  // let the agent settle, so its start-up does not share the clock
    const double start = Now();
    Process run(stopper);
    if (!run.Id() || !Ends(agent, 5000)) return -1;
    const double elapsed = Now() - start;
    Ends(run, 5000);
    return elapsed;
}

double TimeNothing(const std::wstring& nothing) {
    const double start = Now();
    Process run(nothing);
    if (!run.Id() || !Ends(run, 5000)) return -1;
    return Now() - start;
}

// A visible top-level window of the process whose caption starts with the text; never the
// taskbar entry, whose caption is the bare title.
HWND VisibleWindow(DWORD processId, std::wstring_view caption) {
    struct Search {
        DWORD processId;
        std::wstring_view caption;
        HWND found;
    } search{processId, caption, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            wchar_t text[256];
            if (owner != s.processId || !IsWindowVisible(w) || support::IsTaskbarEntry(w))
                return TRUE;
            if (!std::wstring_view(text, GetWindowTextW(w, text, 256)).starts_with(s.caption))
                return TRUE;
            s.found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Shown {
    double ms = -1;       // from launch until the window was visible; negative on failure
    double peakKiB = -1;  // peak working set once the program waits for input
};

// Launches a program, waits for its window, reads its memory and closes it with WM_CLOSE, as
// the title bar's close box would.
Shown TimeShown(const std::wstring& exe, const std::wstring& dir, std::wstring_view caption) {
    Shown shown;
    const double start = Now();
    Process run(exe, dir);
    if (!run.Id()) return shown;
    HWND window;
    while (!(window = VisibleWindow(run.Id(), caption))) {
        if (Now() - start > 10000 || Ends(run, 0)) return shown;
        Sleep(1);
    }
    const double ms = Now() - start;
    WaitForInputIdle(run.Handle(), 2000);
    PROCESS_MEMORY_COUNTERS counters{sizeof counters};
    if (K32GetProcessMemoryInfo(run.Handle(), &counters, sizeof counters))
        shown.peakKiB = static_cast<double>(counters.PeakWorkingSetSize) / 1024;
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (Ends(run, 10000)) shown.ms = ms;  // a program that does not close counts as failed
    return shown;
}

bool WaitFor(const std::function<bool()>& done, double ms) {
    for (const double start = Now(); !done(); Sleep(1))
        if (Now() - start > ms) return false;
    return true;
}

// The controller of the program folder, its settings naming the disk at that port and a
// companion to open, powered on: its boot wait runs.
struct Booting {
    Booting(const fs::path& program, std::uint16_t port, const support::Companion& companion)
        : companion(companion) {
        std::ofstream(program / "data" / "TidewakeSettings.ini")
            << "[RaiDrive]\r\nPath=" << forms::Narrow(companion.Path()) << "\r\nRun=1\r\n"
            << "[LinkStation]\r\nHost=127.0.0.1\r\nPort=" << port << "\r\n";
        run = Process((program / "Tidewake.exe").wstring(), program.wstring());
        WaitFor([&] { return (window = VisibleWindow(run.Id(), L"Tidewake")) != nullptr; }, 10000);
        if (!window) return;
        indicator = FindWindowExW(window, nullptr, nullptr, L"Off");
        HWND button = FindWindowExW(window, nullptr, nullptr, L"Power On Linkstation");
        PostMessageW(button, BM_CLICK, 0, 0);
        if (!WaitFor([&] { return support::Text(button) == L"Shutdown LinkStation"; }, 10000))
            window = nullptr;
    }
    // A controller that does not close is ended with its process.
    ~Booting() {
        companion.End();
        support::KillAll(L"REDodovevar.exe");
        if (window) PostMessageW(window, WM_CLOSE, 0, 0);
        run.Wait(10000);
    }
    const support::Companion& companion;
    Process run;
    HWND window = nullptr, indicator = nullptr;
};

// Milliseconds from the moment the disk begins to listen until the indicator reads "On" and the
// companion runs; negative on failure. The disk comes up at a different point of the timer's
// second in each run.
double TimeAnswer(const fs::path& program, const support::Companion& companion, double phaseMs) {
    const std::uint16_t port = support::ClosedPort();
    const Booting booting(program, port, companion);
    if (!booting.window || !booting.indicator) return -1;
    Sleep(static_cast<DWORD>(1000 + phaseMs));
    const double start = Now();
    const support::Loopback disk(support::Loopback::Kind::Answers, port);
    const bool ended = WaitFor(
        [&] { return support::Text(booting.indicator) == L"On" && companion.Running() != 0; },
        10000);
    return ended ? Now() - start : -1;
}

// Message round trips to the window while the boot wait's probes hang at a disk that never
// answers, for a few of their one-second timeouts.
std::vector<double> RoundTripsWhileHanging(const fs::path& program,
                                           const support::Companion& companion) {
    const support::Loopback disk(support::Loopback::Kind::Hangs);
    const Booting booting(program, disk.Port(), companion);
    std::vector<double> trips;
    if (!booting.window) return trips;
    for (const double end = Now() + 4000; Now() < end; Sleep(10)) {
        const double start = Now();
        DWORD_PTR result;
        if (!SendMessageTimeoutW(booting.window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result))
            return {};
        trips.push_back(Now() - start);
    }
    return trips;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Row(const char* what, const std::vector<double>& v) {
    std::printf("%-46s %5zu %10.1f %10.1f %10.1f\n", what, v.size(), Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

void Target(const char* what, const char* measured, bool met) {
    std::printf("%-46s %16s   %s\n", what, measured, met ? "met" : "MISSED");
}

struct Executable {
    const char* name;
    fs::path path;
    double limitKiB;
    std::string bytes;
    std::set<std::string> imports;
};

bool SystemDll(const std::string& name) {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    return fs::is_regular_file(fs::path(std::wstring(system, n)) / name);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_measure dist-folder agent-stage [runs]\n");
        return 2;
    }
    const fs::path dist = argv[1], stage = argv[2];
    const int runs = argc > 3 ? std::max(7, _wtoi(argv[3])) : 9;
    wchar_t self[MAX_PATH];
    const fs::path benchFolder =
        fs::path(self, self + GetModuleFileNameW(nullptr, self, MAX_PATH)).parent_path();
    const std::wstring nothing = (benchFolder / "bench_nothing.exe").wstring();
    const std::wstring window = (benchFolder / "bench_window.exe").wstring();

    // Everything the programs write goes below one folder: the agent writes a log beside itself,
    // the controller its settings beside itself and the agent's files into AppData.
    const fs::path root = fs::temp_directory_path() / "tidewake-bench";
    const fs::path agentFolder = root / "agent", program = root / "program";
    fs::remove_all(root);
    fs::create_directories(agentFolder);
    fs::create_directories(program / "data");
    fs::create_directories(root / "appdata");
    for (const wchar_t* f : {L"REDodovevar.exe", L"nasdmn.dll", L"nasexo.dll", L"nasexo.ini"}) {
        fs::copy_file(stage / f, agentFolder / f);
        fs::copy_file(stage / f, program / "data" / f);
    }
    fs::copy_file(dist / "Tidewake.exe", program / "Tidewake.exe");
    fs::copy_file(dist / "data" / "anhalten.exe", program / "data" / "anhalten.exe");
    SetEnvironmentVariableW(L"AppData", (root / "appdata").c_str());
    const std::wstring controller = (program / "Tidewake.exe").wstring();
    const std::wstring stopper = (program / "data" / "anhalten.exe").wstring();
    // The controller keeps its position in the registry; leave no key that was not there.
    HKEY key;
    const bool hadKey = RegOpenKeyExW(HKEY_CURRENT_USER, kPositionKey, 0, KEY_READ, &key) == 0;
    if (hadKey) RegCloseKey(key);

    // One unrecorded round of each, so none pays for a cold file cache.
    TimeShown(controller, program.wstring(), L"Tidewake");
    TimeShown(window, benchFolder.wstring(), L"Baseline window");
    TimeStop(stopper, agentFolder.wstring());
    TimeNothing(nothing);

    std::vector<double> starts, windowStarts, peaks, windowPeaks, stops, nothings;
    for (int i = 0; i < runs; ++i) {
        const Shown c = TimeShown(controller, program.wstring(), L"Tidewake");
        const Shown w = TimeShown(window, benchFolder.wstring(), L"Baseline window");
        const double s = TimeStop(stopper, agentFolder.wstring());
        const double n = TimeNothing(nothing);
        const char* failed = c.ms < 0   ? "the controller did not show or did not close"
                             : w.ms < 0 ? "the window program did not show or did not close"
                             : s < 0    ? "the agent was not ended"
                             : n < 0    ? "the do-nothing program hung"
                                        : nullptr;
        if (failed) {
            std::fprintf(stderr, "run %d failed: %s\n", i + 1, failed);
            return 1;
        }
        starts.push_back(c.ms);
        windowStarts.push_back(w.ms);
        peaks.push_back(c.peakKiB);
        windowPeaks.push_back(w.peakKiB);
        stops.push_back(s);
        nothings.push_back(n);
    }
    // The same at 150 %: Wine reports the DPI of this value to each program at its start.
    std::vector<double> scaledStarts, scaledWindowStarts;
    {
        const support::ScopedScreenDpi screen(144);
        for (int i = 0; i < runs; ++i) {
            const Shown c = TimeShown(controller, program.wstring(), L"Tidewake");
            const Shown w = TimeShown(window, benchFolder.wstring(), L"Baseline window");
            if (c.ms < 0 || w.ms < 0) {
                std::fprintf(stderr, "run %d at 144 DPI failed: a program did not show or close\n",
                             i + 1);
                return 1;
            }
            scaledStarts.push_back(c.ms);
            scaledWindowStarts.push_back(w.ms);
        }
    }
    const support::Companion companion;
    std::vector<double> answers;
    for (int i = 0; i < runs; ++i) {
        const double ms = TimeAnswer(program, companion, 1000.0 * i / runs);
        if (ms < 0) {
            std::fprintf(stderr, "run %d failed: the boot wait did not end at the answer\n", i + 1);
            return 1;
        }
        answers.push_back(ms);
    }
    const std::vector<double> trips = RoundTripsWhileHanging(program, companion);
    if (trips.empty()) {
        std::fprintf(stderr, "the window did not answer while a probe hung\n");
        return 1;
    }

    std::error_code ec;
    fs::remove_all(root, ec);
    if (!hadKey) RegDeleteTreeW(HKEY_CURRENT_USER, kPositionKey);

    std::printf("%-46s %5s %10s %10s %10s\n", "", "runs", "median", "min", "max");
    Row("Tidewake.exe from launch until shown, ms", starts);
    Row("  baseline: one-window program, ms", windowStarts);
    Row("Tidewake.exe until shown at 144 DPI, ms", scaledStarts);
    Row("  baseline: one-window program at 144 DPI, ms", scaledWindowStarts);
    Row("anhalten.exe from launch until agent gone, ms", stops);
    Row("  baseline: do-nothing program, ms", nothings);
    Row("Tidewake.exe peak working set when shown, KiB", peaks);
    Row("  baseline: one-window program, KiB", windowPeaks);
    Row("disk answers until On and companion open, ms", answers);
    Row("window round trip while a probe hangs, ms", trips);

    Executable programs[] = {{"Tidewake.exe", dist / "Tidewake.exe", 400},
                             {"anhalten.exe", dist / "data" / "anhalten.exe", 100}};
    std::printf("\n%-18s %10s %10s  %s\n", "executable", "bytes", "KiB", "DLLs imported at load");
    for (Executable& e : programs) {
        e.bytes = support::ReadFile(e.path.wstring());
        e.imports = support::LoadTimeImports(e.bytes);
        std::string names;
        for (const std::string& dll : e.imports) names += " " + dll;
        std::printf("%-18s %10zu %10.1f %s\n", e.name, e.bytes.size(), e.bytes.size() / 1024.0,
                    names.c_str());
    }

    char text[64];
    std::printf("\n%-46s %16s   %s\n", "target", "measured", "result");
    const double startRatio = Median(starts) / Median(windowStarts);
    std::snprintf(text, sizeof text, "%.2fx", startRatio);
    Target("start-up at most 1.3x the one-window program", text, startRatio <= 1.3);
    const double scaledRatio = Median(scaledStarts) / Median(scaledWindowStarts);
    std::snprintf(text, sizeof text, "%.2fx vs %.2fx", scaledRatio, startRatio);
    Target("start-up at 144 DPI at most 10 % above 96's", text, scaledRatio <= startRatio * 1.1);
    const double stopRatio = Median(stops) / Median(nothings);
    std::snprintf(text, sizeof text, "%.2fx", stopRatio);
    Target("stopper at most 1.2x the do-nothing program", text, stopRatio <= 1.2);
    // "Far below" the controller's 250 ms look-again: at most half of it.
    std::snprintf(text, sizeof text, "%.1f ms", Median(stops));
    Target("stopper under 125 ms (controller looks at 250)", text, Median(stops) < 125);
    for (const Executable& e : programs) {
        std::snprintf(text, sizeof text, "%.1f KiB", e.bytes.size() / 1024.0);
        const std::string what =
            std::string(e.name) + " under " + std::to_string(static_cast<int>(e.limitKiB)) + " KiB";
        Target(what.c_str(), text, e.bytes.size() < e.limitKiB * 1024);
    }
    for (const Executable& e : programs) {
        const size_t system =
            static_cast<size_t>(std::count_if(e.imports.begin(), e.imports.end(), SystemDll));
        std::snprintf(text, sizeof text, "%zu of %zu", system, e.imports.size());
        const std::string what = std::string(e.name) + " imports system DLLs only";
        Target(what.c_str(), text, system == e.imports.size() && e.imports.count("kernel32.dll"));
    }
    std::snprintf(text, sizeof text, "%.0f ms", Median(answers));
    Target("boot wait ends 1.1 s after the answer (median)", text, Median(answers) <= 1100);
    const double slowest = *std::max_element(trips.begin(), trips.end());
    std::snprintf(text, sizeof text, "%.1f ms", slowest);
    Target("window answers under 50 ms while a probe hangs", text, slowest < 50);
    std::printf("%-46s %15.2fx   (no target)\n", "peak memory against the one-window program",
                Median(peaks) / Median(windowPeaks));
    return 0;
}
