#ifndef FILESIZELIMIT_H
#define FILESIZELIMIT_H

#include <csignal>

#include <sys/resource.h>

// A write that stops short, as on a full disk: sets a file size limit for
// the process while it lives, so the system refuses the bytes beyond it, for
// root as well. SIGXFSZ is ignored meanwhile, so such a write fails with
// EFBIG instead of ending the process. `active` says whether the limit took.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active = false;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

#endif // FILESIZELIMIT_H
