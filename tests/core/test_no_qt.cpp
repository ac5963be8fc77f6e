// The conversion core is standard C++ only: the build fails here if a Qt header reached it.
#include "core/conversion_state.h"
#include "core/quantiser.h"

#ifdef QT_CORE_LIB
#error "Qt reached the conversion core: core/ must include and link no Qt"
#endif
#if defined(QT_VERSION) || defined(QT_GUI_LIB) || defined(QT_WIDGETS_LIB)
#error "Qt reached the conversion core: core/ must include and link no Qt"
#endif
