// The score report to the games portal: one GET of
//   <portal>/api/<game number>/?level=<course>&score=<score>
// with every number in plain decimal form. It is sent and left to itself: nothing waits for it,
// reads its reply, retries it or keeps it.
#pragma once

#include <string>

class AddCoins {
public:
    // The address of the last report; empty before the first.
    static std::string newURL;

    // Builds newURL from the portal address (setting), then sends it (SendToWeb::securityInfo).
    static void sendMessagetoURL(double level, double score, double gameNumber = 6710);

    // A number as the report writes it: whole numbers without a decimal point, others in the
    // shortest fixed-point form that reads back as the same number ("934", "3.5", "-2").
    static std::string plainNumber(double value);
};
