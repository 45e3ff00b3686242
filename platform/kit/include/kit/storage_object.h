#pragma once
// One object definition of a UI data file: what an object reads when it loads.
// The storage that reads the files and makes the objects is kit/storage.h.

#include <string>

namespace kit {

// One object definition inside a data file (opaque; the kit reads it).
class StorageObject {
public:
    virtual ~StorageObject() = default;
    virtual bool has(const char* key) const = 0;
    virtual std::string text(const char* key, const char* fallback = "") const = 0;
    virtual double number(const char* key, double fallback = 0) const = 0;
    // A whole number for a field that holds lo..hi: a missing key gives
    // fallback; a fraction or a value outside the range is a load error
    // (naming the key and the range) and gives fallback too.
    long long integer(const char* key, long long fallback, long long lo, long long hi);
    // The same for the common field types.
    int intValue(const char* key, int fallback);
    unsigned flagsValue(const char* key, unsigned fallback);
    virtual bool flag(const char* key, bool fallback = false) const = 0;
    // "where" in messages: "file: window W, object path".
    virtual std::string where() const = 0;
    // A problem with this object: recorded on the storage, the first one kept per window.
    virtual void error(const std::string& message) = 0;
};

} // namespace kit
