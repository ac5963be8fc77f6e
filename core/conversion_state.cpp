#include "core/conversion_state.h"
