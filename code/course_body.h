// A body of a course's world held beyond the course: it reads as null once that world's bodies
// are gone (destroyed at teardown, or the world replaced at the next course start), so a stale
// one is seen rather than followed.
#pragma once

#include <box2d/box2d.h>

#include <cstddef>
#include <cstdint>

class CourseBody {
public:
    CourseBody() = default;
    CourseBody(b2Body* body) : body_(body), generation_(generation) {}  // a body of the current world

    b2Body* get() const { return generation_ == generation ? body_ : nullptr; }
    bool operator==(const b2Body* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // The current world's bodies are gone: every CourseBody made so far reads as null.
    static void worldEnded() { ++generation; }

private:
    inline static uint64_t generation = 0;
    b2Body* body_ = nullptr;
    uint64_t generation_ = 0;
};
