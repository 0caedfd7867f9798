#pragma once

#include <QString>

// Why a file could not be written or read, as the user reads it on the line below the program's own text:
// Russian words for what the user can mend (a full disk, missing rights, a read-only file system, a failing
// disk or share, a share mounted without locks, a name too long, a missing folder) and for every reason the program
// itself refuses a file under one of its names (no regular file, a second name, too large, a link chain that loops,
// a folder, a name taken); a number no file call is known to meet reads with the system's own text after it; empty
// for 0, a failure whose cause is not known.
QString FileErrorText(int error);
