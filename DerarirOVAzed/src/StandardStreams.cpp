// Keeps the three standard descriptors taken before main runs. A caller that
// starts ctrlpkg with one of them closed would otherwise hand that number to
// the next file opened (the debug log, the -o document), and the document or
// libxml2's messages would land in it. A closed stream gets /dev/null opened
// read-only, so writes to it fail and are reported as failed writes.
#include <fcntl.h>
#include <unistd.h>

namespace {

struct StandardStreamsGuard {
    StandardStreamsGuard()
    {
        for (int fd = 0; fd <= 2; ++fd) {
            if (fcntl(fd, F_GETFD) != -1) {
                continue;
            }
            int nOpened = open("/dev/null", O_RDONLY);
            if (nOpened >= 0 && nOpened != fd) {
                dup2(nOpened, fd);
                close(nOpened);
            }
        }
    }
};

const StandardStreamsGuard guard;

}  // namespace
