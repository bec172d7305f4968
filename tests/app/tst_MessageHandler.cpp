// Routing of the program's message log into the log dock.
#include "MessageHandler.h"

#include <gtest/gtest.h>
