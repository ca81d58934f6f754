// A full disk for one scope: while a FileSizeLimit lives, no file of the
// process can grow beyond the limit; writes past it fail with EFBIG instead
// of raising SIGXFSZ (which is ignored meanwhile).
#ifndef KORVELIN_TESTS_FILESIZELIMIT_H
#define KORVELIN_TESTS_FILESIZELIMIT_H

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit r = old;
        r.rlim_cur = limit;
        active = setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active = false;

private:
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
};

#endif
