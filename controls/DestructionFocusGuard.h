#pragma once

class QObject;

// A field's leaving and entering run its window's checks: the spin edit's own normalising with its Change and
// Typed, a line edit's editingFinished, the handlers a page hangs on a field's focus. A window or a page being
// destroyed has lost its own part before Qt's part of it hides it, ends its children and takes the focus from
// them; the checks would then run on what is gone. Once a field, or any widget around it, is being destroyed, the
// focus that leaves or reaches it is no longer told to it: nothing of a window runs once its destruction began.
// A window closed is whole while it hides, so the close still takes what a field holds typed.
//
// Installed once for the application, as the application starts in a program that holds the guard (every spin
// edit, every handler on a field's focus and every placement store calls into it); does nothing before the
// application exists.
void InstallDestructionFocusGuard();

// A window's destructor may do work of its own while its class is still whole (drop a cell's editor, which takes the
// focus from it; save its placement): that work is part of its destruction, so the window says when it begins (its
// placement store's FormDestroy, the first thing its destructor does). From then on the window counts as being
// destroyed, and no focus reaches or leaves a field in it.
void DestructionBegins(QObject *window);
