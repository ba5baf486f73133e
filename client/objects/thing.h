// The base of every game object shown on the map. Made and destroyed on the logic thread; every
// construction and destruction is counted in the statistics.
#pragma once

#include "declarations.h"

class Thing
{
public:
    Thing();
    Thing(const Thing& other);
    Thing& operator=(const Thing&) = default;
    virtual ~Thing();
};
