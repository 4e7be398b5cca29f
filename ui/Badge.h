#pragma once

// Narrow access: a member that takes a Badge<T> can be called only by T, the one class that can make
// the badge, while the rest of T's class stays closed to the caller.
template <class T> class Badge {
    friend T;
    Badge() = default;

public:
    Badge(const Badge&) = delete;
    Badge& operator=(const Badge&) = delete;
};
