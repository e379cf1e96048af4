// What every call of the inventory returns: done, or why not, for people.
// The inventory never throws through its callers.
#pragma once

#include <QString>

#include <utility>

namespace fleet {

struct Outcome {
    QString error; // empty when done
    bool Ok() const { return error.isEmpty(); }
    static Outcome Failed(QString why) { return {std::move(why)}; }
};

template <class T> struct Result : Outcome {
    T value{};
    static Result Of(T v) {
        Result r;
        r.value = std::move(v);
        return r;
    }
    static Result Failed(QString why) {
        Result r;
        r.error = std::move(why);
        return r;
    }
};

} // namespace fleet
