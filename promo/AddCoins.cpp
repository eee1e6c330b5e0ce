/*
 * Turns three numbers into the query address of a score report and leaves it in the static newURL,
 * where SendToWeb picks it up, so the assignment has to come before the send.
 */
#include "promo/AddCoins.h"

#include <charconv>
#include <cmath>

#include "code/Settings.h"
#include "promo/SendToWeb.h"

std::string AddCoins::newURL;

std::string AddCoins::plainNumber(double value) {
    if (value == 0) return "0";  // and not "-0"
    char buffer[400];            // the widest double in fixed form has 309 digits before the point
    // The longest output is a tiny fraction, about 327 characters with its sign, so it still fits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

void AddCoins::sendMessagetoURL(double level, double score, double gameNumber) {
    newURL = Settings::current().portalUrl + "/api/" + plainNumber(gameNumber) + "/?level=" + plainNumber(level) +
             "&score=" + plainNumber(score);
    SendToWeb::securityInfo();
}
