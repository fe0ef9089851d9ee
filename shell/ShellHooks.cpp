/*
 * Keeps the one table in a function-local static, built on first call, so every caller reads and
 * fills the same slots.
 */
#include "shell/ShellHooks.h"

CShellHooks& ShellHooks()
{
    static CShellHooks hooks;
    return hooks;
}
