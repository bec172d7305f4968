#ifndef SETTINGSHOME_H
#define SETTINGSHOME_H

#include <QString>

// The settings store of a test program in a temporary folder of its own, so
// that no run sees the settings of another and none writes the user's. Qt
// fixes the folder when settings are first used: call it before main(), for
// example in the initialiser of a global, and again wherever the path is
// needed. Empty when the folder could not be made.
QString settingsHome();

#endif // SETTINGSHOME_H
