// The program's window, its start and its central object.
#include "MainWindow.h"

#include <gtest/gtest.h>
