#include "audio/ext/factories.h"
#include "audio/kaudio.h"
