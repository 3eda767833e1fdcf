/*
 * Hands out the checkout's folders from macros that must be defined when this source is compiled.
 */
#include "test_paths.h"

namespace dalvos_test {
const char* ResourceDir() { return DALVOS_CHECKOUT_RESOURCE_DIR; }
const char* SourceDir() { return DALVOS_CHECKOUT_TEST_DIR; }
const char* BuildDir() { return DALVOS_CHECKOUT_BUILD_DIR; }
}  // namespace dalvos_test
