#pragma once

#include "platform/DesktopOpen.h"

#include <QByteArray>
#include <QString>

class TScenarClass;

// A scenario row's entries in the protocol, shown in the desktop's browser: a small frameset page holds
// the protocol list page and the data page, each at the row's entry.

// The folder the row's pages are in: the protocol's build folder while it is open (a run or its series
// not yet filed), otherwise the folder the protocol was filed to.
QString ScenarioProtocolBase();

// The frameset page over two references "<page>#<anchor>" in the folder (windows-1251).
QByteArray RowProtocolFrameset(const QString &folder, const QString &listReference, const QString &dataReference);

// Writes the frameset page into a private temporary folder kept for the program's life (and beyond it
// while a browser the desktop's launcher started still shows a page) and opens it (through `open`, the
// desktop's browser when empty). Each frameset has a page of its own, so a row's page keeps showing that
// row. Without a scenario name the user is told "Не задано имя сценария!" and nothing opens; a page that
// cannot be written or opened, also one whose browser fails after it started, is reported in a message
// box.
void ShowProtocol(const TScenarClass &scenario, const QString &listReference, const QString &dataReference,
                  const DesktopOpener &open);
