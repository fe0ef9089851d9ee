#pragma once
// Writes the whole buffer to fd, retrying interrupted and short writes.
// 0 on success, else the errno of the failed write.
#include <QtGlobal>

#include <cerrno>
#include <unistd.h>

namespace uplevant {

inline int WriteAllToFd(int fd, const char* data, qsizetype length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        length -= n;
    }
    return 0;
}

} // namespace uplevant
