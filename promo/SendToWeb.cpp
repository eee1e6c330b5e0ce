#include "promo/SendToWeb.h"

#include "platform/http.h"
#include "platform/runtime.h"
#include "promo/AddCoins.h"

// Fire and forget: no completion handler, so the reply and any error go nowhere.
void SendToWeb::securityInfo() { plat::Runtime::get().http().get(AddCoins::newURL, plat::HttpLimits{}, {}); }
