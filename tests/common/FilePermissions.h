// File permissions that hold for root too, for one scope: while a
// FilePermissions lives, the calling thread has no capability that overrides
// the modes of files and folders (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH,
// CAP_FOWNER), so a folder without write permission takes no new file, as
// it does for any user. Capabilities belong to a thread: other threads keep
// theirs. For a user without those capabilities it changes nothing.
#ifndef KORVELIN_TESTS_FILEPERMISSIONS_H
#define KORVELIN_TESTS_FILEPERMISSIONS_H

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class FilePermissions
{
public:
    FilePermissions()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (syscall(SYS_capget, &header, old) != 0)
            return;
        __user_cap_data_struct reduced[2] = {old[0], old[1]};
        const unsigned drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        reduced[0].effective &= ~drop;
        active = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~FilePermissions()
    {
        if (active)
            syscall(SYS_capset, &header, old);
    }
    FilePermissions(const FilePermissions &) = delete;
    FilePermissions &operator=(const FilePermissions &) = delete;

    bool active = false;

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct old[2]{};
};

#endif
