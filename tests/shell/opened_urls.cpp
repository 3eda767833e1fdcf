// The catcher's meta-object is generated beside its header.
#include "tests/shell/opened_urls.h"
