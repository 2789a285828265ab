// SPDX-License-Identifier: GPL-2.0-or-later
// The runtime's default terminate handler prints the exception's demangled
// name, which links the whole demangler and a printf into the DLL.  Every
// entry point catches everything, so terminate is only reached when the
// process is beyond saving; ending it at once is all that is left to do.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx
