#pragma once

// The file services of the conversion run, kept in one place so that the rest
// of the program stays portable and the failure paths can be provoked with
// real files in tests. Paths are native, UTF-8.
#include "inputfile.h"
#include "paths.h"
#include "replacementfile.h"
