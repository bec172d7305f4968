/*
 * Gives the dialog a first title, which a derived constructor can replace.
 */
#include "ComUi.h"

ComUi::ComUi(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Communication interace setup"));
}

ComUi::~ComUi() = default;
