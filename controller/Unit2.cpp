/*
 * The path dialog: an edit field, a browse button that fills the field from an open-file dialog,
 * and Apply and Cancel buttons. Apply accepts only a file that exists. It then writes the field
 * back as a full path, clears Abbruch and closes. Otherwise a message box asks for a path and the
 * dialog stays open. Cancel only closes, so Abbruch stays as the opener set it.
 */
#include "Unit2.h"

#include "MyFunctions.h"

using namespace forms;

TForm2* Form2 = nullptr;

namespace {

// The first call passes no buffer and returns the size needed, terminator included. The second
// returns the characters copied without it, so the resize trims the terminator. When both calls
// fail they return 0, the string stays empty and the path comes back as given.
std::wstring FullPath(const std::wstring& path) {
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full.empty() ? path : full;
}

}  // namespace

TForm2::TForm2()
    : TForm({L"Path to RaiDrive ", 402, 89, TPosition::poMainFormCenter}),
      ApplyBtn(this, {318, 56, 75, 25}, L"Apply"),
      EditRaiDrivePath(this, {16, 16, 329, 21}, L"EditRaiDrivePath"),
      SelRaiDrivePathBtn(this, {352, 15, 41, 23}, L"..."),
      CancelBtn(this, {238, 56, 75, 25}, L"Cancel"),
      OpenDialog1(this) {
    // Caption and pattern pairs, separated by bars; TOpenDialog::Execute turns each bar into a
    // null.
    OpenDialog1.Filter = L"Application|*.exe|Batch|*.bat|All|*.*";
    ApplyBtn.OnClick = [this](TObject* s) { ApplyBtnClick(s); };
    CancelBtn.OnClick = [this](TObject* s) { CancelBtnClick(s); };
    SelRaiDrivePathBtn.OnClick = [this](TObject* s) { SelRaiDrivePathBtnClick(s); };
}

void TForm2::ApplyBtnClick(TObject*) {
    if (FileExists(EditRaiDrivePath.Text())) {
        // The file checked here is the one opened later, whatever the working directory then.
        EditRaiDrivePath.SetText(FullPath(EditRaiDrivePath.Text()));
        Abbruch = false;
        Close();
        return;
    }
    Application.MessageBox(Handle(),
                           L"Please select or enter the file path to RaiDrive or any alternative!",
                           L"App not found!", MB_OK | MB_ICONINFORMATION);
}

void TForm2::CancelBtnClick(TObject*) {
    // Abbruch is left untouched, so this opening still counts as cancelled.
    Close();
}

void TForm2::SelRaiDrivePathBtnClick(TObject*) {
    if (OpenDialog1.Execute()) EditRaiDrivePath.SetText(OpenDialog1.FileName);
}
