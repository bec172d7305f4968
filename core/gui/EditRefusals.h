#ifndef EDITREFUSALS_H
#define EDITREFUSALS_H

#include "qvkavrio_export.h"

#include <QLoggingCategory>

// Lines that tell why an edit of the panel (a drop, a move, a replace, a
// binding) was refused or did not happen, logged as
// qCWarning(editRefusals) << line. They are warnings like any other; the
// program's window makes sure a user who never opened the log box learns
// why.
QVKAVRIO_EXPORT const QLoggingCategory& editRefusals();

#endif // EDITREFUSALS_H
