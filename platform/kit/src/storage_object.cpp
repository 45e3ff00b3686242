#include "kit/storage_object.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace kit {

long long StorageObject::integer(const char* key, long long fallback, long long lo, long long hi) {
    if (!has(key))
        return fallback;
    double v = number(key, std::nan(""));
    if (std::isnan(v))
        return fallback; // not a number: number() said so
    if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi))) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "\"%s\" is %g, outside %lld..%lld", key, v, lo, hi);
        error(msg);
        return fallback;
    }
    if (v != std::trunc(v)) {
        error(std::string("\"") + key + "\" must be a whole number");
        return fallback;
    }
    return static_cast<long long>(v);
}

int StorageObject::intValue(const char* key, int fallback) {
    return static_cast<int>(integer(key, fallback, INT_MIN, INT_MAX));
}

unsigned StorageObject::flagsValue(const char* key, unsigned fallback) {
    return static_cast<unsigned>(integer(key, fallback, 0, UINT_MAX));
}

} // namespace kit
