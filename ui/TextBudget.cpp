/*
 * Reads the process's address space limit and current use from the system and passes both to the
 * overload that does the arithmetic; where either cannot be read, the full capacity stands.
 */
#include "ui/TextBudget.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

qsizetype AffordableEditText(std::optional<unsigned long long> limit, unsigned long long used) {
    if (!limit)
        return EditTextCapacity;
    // Without this return the unsigned subtraction below would wrap round to a huge allowance.
    if (used >= *limit)
        return 0;
    // A limit of 300,000,000 with 100,000,000 used affords 1,000,000 characters.
    const unsigned long long affordable = (*limit - used) / 2 / EditBytesPerCharacter;
    return qsizetype(std::min<unsigned long long>(affordable, EditTextCapacity));
}

qsizetype AffordableEditText() {
    rlimit limit = {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return EditTextCapacity;
    // The first number of statm: the address space the process takes now, in pages.
    unsigned long long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    const bool read = statm && std::fscanf(statm, "%llu", &pages) == 1;
    if (statm)
        std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!read || pageSize <= 0)
        return EditTextCapacity;
    return AffordableEditText(limit.rlim_cur, pages * static_cast<unsigned long long>(pageSize));
}
