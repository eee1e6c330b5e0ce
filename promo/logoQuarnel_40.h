// The maker's logo that the art places on screens. Its first frame makes it a button; a tap opens
// the maker's site in the browser, with campaign keys naming where the visit came from, and
// changes nothing in the game.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/local_connection.h"

class logoQuarnel_40 : public plat::MovieClip {
public:
    logoQuarnel_40();

    void frame1();                   // script of timeline frame 1
    void site(plat::MouseEvent& e);  // a tap: the logo address in a new browser window

    // The site address, then "/?utm_source=" with the domain the app runs from (asked now),
    // utm_medium "game", utm_content "logo" and utm_campaign the game's name. The pieces are
    // joined as they are, none encoded.
    std::string logoAddress() const;

    std::unique_ptr<plat::LocalConnection> localDomainLC;  // made by the first frame
};
