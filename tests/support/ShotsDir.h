#pragma once
// Where picture tests save their PNGs: $ZIPFOOT_SHOTS_DIR when set (kept, to look at), otherwise
// a folder of this test process's own under /tmp, removed when it ends. No fixed shared folder:
// one left by another user would refuse the writes.
#include <string>

namespace testing_support {

std::string ShotsDir();

}  // namespace testing_support
