// A whole number as the game writes it in texts and symbol names: no decimals ("12", not "12.0").
#pragma once

#include <cstdio>
#include <string>

inline std::string wholeNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}
