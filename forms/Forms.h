// A small forms library over Win32 with the names and the behaviour our two programs rely on:
// an application object, forms with their events, controls as real child windows, a window
// timer, the file-open dialog and the standard error box. The one header to include; each
// room of the library has its own.
#pragma once

#include "Application.h"
#include "Control.h"
#include "Dialogs.h"
#include "Form.h"
#include "GraphicControls.h"
#include "SystemControls.h"
