// The companion program path dialog. Its edit field is the only store of the path.
#pragma once

#include "Forms.h"

class TForm2 : public forms::TForm {
public:
    TForm2();

    forms::TButton ApplyBtn;
    forms::TEdit EditRaiDrivePath;
    forms::TButton SelRaiDrivePathBtn;
    forms::TButton CancelBtn;
    forms::TOpenDialog OpenDialog1;

    // True while the current opening counts as cancelled: set by the opener, cleared only by
    // Apply with an existing file.
    bool Abbruch = false;

    void ApplyBtnClick(forms::TObject* Sender);
    void CancelBtnClick(forms::TObject* Sender);
    void SelRaiDrivePathBtnClick(forms::TObject* Sender);
};

extern TForm2* Form2;
