#include "app/foundation/ui/tests/qt_test_app.h"

namespace {

// gtest owns and deletes the environment after the last test.
[[maybe_unused]] ::testing::Environment* const kQtApp =
    ::testing::AddGlobalTestEnvironment(new ui_test::QtAppEnvironment);

}  // namespace
