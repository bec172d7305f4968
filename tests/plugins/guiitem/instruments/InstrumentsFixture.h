#ifndef INSTRUMENTSFIXTURE_H
#define INSTRUMENTSFIXTURE_H

#include "ControlsFixture.h"

class PGuiItem_Basic;

// The items of the plug-in PGuiItem_Basic on a panel of real signals, as in
// ControlsFixture, but with the plug-in's classes linked into the test
// program: the templates come from a root object made here, so the tests
// reach the items' and the canvas's own members directly.
class InstrumentsFixture : public ControlsFixture
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static PGuiItem_Basic* root;
};

#endif // INSTRUMENTSFIXTURE_H
