// Folders of the checkout that the tests read from. They are compiled into one
// small source (test_paths.cpp), so the test sources themselves do not change
// with the place of the checkout and a compiler cache serves every checkout.
#pragma once

namespace dalvos_test {
const char* ResourceDir();
const char* SourceDir();
// The build folder; tests leave pictures for people to look at below it.
const char* BuildDir();
}  // namespace dalvos_test

#define DALVOS_RESOURCE_DIR ::dalvos_test::ResourceDir()
#define DALVOS_TEST_SOURCE_DIR ::dalvos_test::SourceDir()
// The data folder of the test program's own folder (DALVOS_TEST_FOLDER).
#ifdef DALVOS_TEST_FOLDER
#define DALVOS_TEST_DATA (std::string(::dalvos_test::SourceDir()) + "/" DALVOS_TEST_FOLDER "/data")
#endif
