// The controller: switches the LinkStation on and off by starting and stopping its agent.
#include "CommandLine.h"
#include "DailyUse.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "Unit1.h"
#include "Unit2.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before any DLL is loaded on demand: a program unpacked into Downloads sits among files
    // that are not ours, so no DLL comes from its own folder.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    const CommandLine command = ParseCommandLine(ProgramArguments());
    if (!command.invalid.empty()) return ShowCommandLineError(command);
    if (command.status) return StatusExitCode(Settings::Path());
    SingleInstance instance;
    if (const auto exitCode = instance.HandOver(command)) return *exitCode;

    forms::Application.Initialize();
    forms::Application.SetTitle(L"Tidewake");
    forms::Application.CreateForm(Form1);
    forms::Application.CreateForm(Form2);
    DailyUse daily(*Form1, command);
    instance.Publish(Form1->Handle());
    forms::Application.Run();
    return 0;
}
