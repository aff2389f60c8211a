#pragma once
// Text-message code flows on both backends: GET "auth/code" (a captcha id), POST "mobile/getPhoneCode"
// (a code for a number, kept by the stand-in in place of a text message), POST "api/smslogin",
// "user/register" and "forget". The admin backend serves staff numbers, the user backend customers:
// a login code for a number without a staff account is refused on the admin backend with a message
// containing "未绑定". Test routes: GET /__sim/sms (the last code per number), POST /__sim/sms
// (the reply forms).

#include "http/router.h"

namespace kvsim {

void addSmsRoutes(Router& router);

}  // namespace kvsim
