#pragma once
// Ports on 127.0.0.1 for the tests that talk over the network.

namespace testing_support {

// A port on 127.0.0.1 that nothing listens on: bound once to find it, then released. 0 when the
// system gives none.
int UnusedLoopbackPort();

}  // namespace testing_support
