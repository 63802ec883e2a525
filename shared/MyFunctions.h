// The makers' utility unit, compiled into both programs. Each group of functions has a header
// and a source file of its own, so that the stopper compiles and links only the process
// functions.
#pragma once

#include "MyFunctionsNotice.h"
#include "MyFunctionsProcess.h"
#include "MyFunctionsSystem.h"
