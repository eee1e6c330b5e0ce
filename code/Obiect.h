// Obiect: one prop or checkpoint of a course, made from a prop anchor of the course art.
//
// Its art is the symbol bodyName sized to the anchor, added on top of the course container; the
// body's shape is centred on its origin, so the symbol is drawn centred on its registration
// point. The body is listed for the ride loop's art sync.
#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <string>

#include "platform/display.h"

class Obiect {
public:
    Obiect(b2World* world, double worldScale, std::shared_ptr<plat::Container> levelContainer);

    b2Body* bodyB = nullptr;
    bool bodyisSensor = false;
    std::string bodyType;   // "s": static, anything else dynamic
    std::string bodyName;   // art symbol; "checkPoint" also makes the checkpoint tag
    std::string bodyShape;  // "C": circle, anything else a box
    double bodyWidth = 0;   // art size, pixels
    double bodyHeight = 0;
    double bodyDensity = 2;

    // Stores the values and builds art, body and fixture at once.
    void setProperties(const std::string& name, b2Vec2 position, double width, double height,
                       const std::string& shape, const std::string& type, bool isSensor, double density = 2);

private:
    void makeObj();

    b2World* _world;
    double world_scale;
    std::shared_ptr<plat::Container> levelContainer;
    b2Vec2 POSITION{0, 0};
};
