#pragma once

#include <QString>

// Why a file could not be written or read, as the user reads it on the line below the program's own text:
// Russian words for what the user can mend (a full disk, missing rights, a read-only file system), the
// system's own text for every other error number; empty for 0, a failure whose cause is not known.
QString FileErrorText(int error);
