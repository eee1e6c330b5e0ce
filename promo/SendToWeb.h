// Sends the score report's address.
#pragma once

class SendToWeb {
public:
    // One GET of AddCoins::newURL through the runtime's HTTP layer; returns at once. Nothing
    // listens for the reply or an error.
    static void securityInfo();
};
