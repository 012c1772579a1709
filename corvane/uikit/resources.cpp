#include "resources.h"

#include <QtGlobal>

// Outside any namespace, as the resource bundle's initialiser is.
static void initCorvaneResources()
{
    Q_INIT_RESOURCE(corvane_res);
}

namespace uikit {

void initResources()
{
    static const bool done = (initCorvaneResources(), true);
    Q_UNUSED(done)
}

} // namespace uikit
