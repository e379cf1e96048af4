// The desktop program's run-time modules, placed beside the program that a
// window test pretends to be, as a build or an install has them.
#pragma once

#include <QString>

namespace klx_tests {

// Links the built modules into `folder`; false when one cannot be.
bool PlaceProgramModules(const QString& folder);

} // namespace klx_tests
