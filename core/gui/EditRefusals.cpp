/*
 * Defines the logging category with debug messages off by default.
 */
#include "EditRefusals.h"

Q_LOGGING_CATEGORY(editRefusals, "kavrio.edit.refusal", QtInfoMsg)
